/*
 * Checks which addresses an application agrees to open, and that App() reaches the application
 * last set.
 */
#include <gtest/gtest.h>

#include "engine/device/Application.h"
#include "engine/services/Services.h"

namespace {

TEST(ApplicationTest, OnlyWebAddressesAreOpened) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {{"http://127.0.0.1:8765/store", true},
               {"HTTPS://example.org/a?b=c", true},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"http://", false},
               {"http:///path", false},
               {"http://host/with space", false},
               {"http://host/\n--option", false},
               {"", false}};
  bw::RecordingApplication app;
  for (const auto& c : cases) EXPECT_EQ(app.OpenURL(c.url), c.ok) << c.url;
  // Accepted addresses are recorded in call order and exactly as given, with the upper-case scheme
  // kept; refused ones leave no trace.
  EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{"http://127.0.0.1:8765/store", "HTTPS://example.org/a?b=c"}));
}

TEST(ApplicationTest, QuitReachesTheApplicationSetAndWithoutOneIsAnError) {
  bw::RecordingApplication app;
  bw::SetApp(&app);
  EXPECT_FALSE(bw::App().QuitRequested());
  bw::App().Quit();
  EXPECT_TRUE(app.QuitRequested());
  // The set application is a local of this test, so clearing it also keeps the global pointer from
  // outliving it.
  bw::SetApp(nullptr);
  EXPECT_THROW(bw::App().OpenURL("http://127.0.0.1/"), bw::MissingService);
}

}  // namespace
