// The loader's first step on its own: parsing with the depth cap and the place where the
// parser stopped, and the JSON pointers of values in a parsed document.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/loader/ContentDocument.h"
#include "engine/content/loader/JsonReader.h"

namespace {

using bw::loader::Json;
using bw::loader::kMaxJsonDepth;
using bw::loader::ParseJson;
using bw::loader::ReadFailure;

// Nested(2) gives "[[1]]".
std::string Nested(int levels, const std::string& inside = "1") {
  return std::string(static_cast<std::size_t>(levels), '[') + inside + std::string(static_cast<std::size_t>(levels), ']');
}

TEST(ReaderTest, NestingIsCappedAtItsLimitAndBracketsInStringsDoNotCount) {
  Json doc;
  ReadFailure failure;
  // The limit itself is still allowed. In the next line the object counts as one level, so only
  // kMaxJsonDepth - 1 arrays fit inside it.
  EXPECT_TRUE(ParseJson(Nested(kMaxJsonDepth), doc, failure)) << failure.message;
  EXPECT_TRUE(ParseJson("{\"a\": " + Nested(kMaxJsonDepth - 1) + "}", doc, failure)) << failure.message;
  EXPECT_TRUE(ParseJson("[\"" + std::string(500, '[') + "\", \"{{{\"]", doc, failure)) << failure.message;
  EXPECT_EQ(doc[0].get<std::string>().size(), 500u);

  // Each text goes exactly one level too deep. The last also has trailing text, which would be a
  // syntax error, but the depth is what gets reported.
  for (const std::string& text : {Nested(kMaxJsonDepth + 1), "{\"a\": " + Nested(kMaxJsonDepth) + "}",
                                  Nested(kMaxJsonDepth + 1) + " trailing text"}) {
    SCOPED_TRACE(text.substr(0, 20));
    // Cleared so that a message from the round before cannot satisfy the checks.
    failure = {};
    EXPECT_FALSE(ParseJson(text, doc, failure));
    EXPECT_EQ(failure.message, "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
    EXPECT_EQ(failure.where, "");
    EXPECT_TRUE(doc.is_null()) << "nothing of a refused file is kept";
  }
}

TEST(ReaderTest, AValueThatCannotBeHeldIsPlacedAfterTheValuesBeforeIt) {
  // The numbers are valid JSON but too large for a double, and where is the JSON pointer of the
  // offending value. In the last case the empty key adds a bare "/", "a/b" is written a~1b, "~" is
  // written ~0, and index 1 ends it: "//a~1b/~0/1".
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"1e999", ""},
      {"[1, 2, 1e999]", "/2"},
      {R"({"a": {"x": [1, {"y": 2}]}, "b": 1e999})", "/b"},
      {R"([{"a": 1}, [[], {}], {"b": [true, null, "s", -1e999]}])", "/2/b/3"},
      {R"({"": {"a/b": {"~": [0, 1e400]}}})", "//a~1b/~0/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Json doc;
    ReadFailure failure;
    EXPECT_FALSE(ParseJson(c.text, doc, failure));
    EXPECT_EQ(failure.where, c.where);
    // rfind with position 0 tests for a prefix, so the parser may add its own detail after it.
    EXPECT_EQ(failure.message.rfind("not a usable value: number overflow", 0), 0u) << failure.message;
  }
}

TEST(ReaderTest, ASyntaxErrorIsTheWholeFilesWithTheParsersReason) {
  // A syntax error has no value to point at, so where stays empty. The reason is searched for
  // anywhere in the message, because the parser puts its own position before it. The third text is
  // a complete value followed by a second one.
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {R"({"objects": [)", "unexpected end of input"},
      {R"({"a": 1,})", "unexpected '}'"},
      {R"({"a": 1} {"b": 2})", "expected end of input"},
      {"", "unexpected end of input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Json doc;
    ReadFailure failure;
    EXPECT_FALSE(ParseJson(c.text, doc, failure));
    EXPECT_EQ(failure.where, "");
    EXPECT_EQ(failure.message.rfind("not valid JSON: parse error", 0), 0u) << failure.message;
    EXPECT_NE(failure.message.find(c.reason), std::string::npos) << failure.message;
  }
}

TEST(ReaderTest, AParsedFileKeepsEveryValueAndItsPointer) {
  bw::ContentErrors errors;
  bw::loader::ContentDocument doc("scenes/A.json", errors);
  ReadFailure failure;
  ASSERT_TRUE(ParseJson(R"({"objects": [{"name": "A", "x/y~z": [1, 2.5, "three"]}], "n": -7, "u": 18446744073709551615})",
                        doc.root(), failure))
      << failure.message;
  // A reference and not a copy, because the document finds a value's place by the node itself.
  const Json& list = doc.root()["objects"][0]["x/y~z"];
  EXPECT_EQ(list[1].get<double>(), 2.5);
  EXPECT_EQ(doc.root()["n"].get<int>(), -7);
  // 18446744073709551615 is 2^64 - 1, which no signed 64-bit integer can hold.
  EXPECT_TRUE(doc.root()["u"].is_number_unsigned());

  // The key "x/y~z" appears in the pointer as x~1y~0z, and the root's own pointer is the empty
  // string.
  doc.Error(list[2], "bad");
  doc.Error(doc.root(), "whole");
  EXPECT_EQ(doc.PathOf(doc.root()["objects"][0]["name"]), "/objects/0/name");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors.all()[0].path, "/objects/0/x~1y~0z/2");
  EXPECT_EQ(errors.all()[0].file, "scenes/A.json");
  EXPECT_EQ(errors.all()[1].path, "");
  // Equal to list[0], yet it has no path: equal values are not taken for the same node.
  const Json elsewhere = 1;
  EXPECT_EQ(doc.PathOf(elsewhere), "") << "a value from outside the document has no place in it";
}

}  // namespace
