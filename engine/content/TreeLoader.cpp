/*
 * Takes one content file from disk to finished objects in three stages: Open parses it and plans
 * the work, Build makes objects a batch at a time, and Resolve fills the references last, once the
 * objects they may name are there. The public class forwards to Impl, whose flags remember the
 * stage reached. A Build or Resolve called out of turn therefore does no work.
 */
#include "engine/content/TreeLoader.h"

#include <climits>
#include <utility>

#include "engine/content/ContentLibrary.h"
#include "engine/content/loader/ContentDocument.h"
#include "engine/content/loader/FieldDecoder.h"
#include "engine/content/loader/JsonReader.h"
#include "engine/content/loader/ReferenceResolver.h"
#include "engine/content/loader/TreeBuilder.h"
#include "engine/scene/GameObject.h"

namespace bw {

// The steps by job: the reader reads and parses the file, the builder makes the objects
// (their fields through the decoder), the resolver fills the references at the end.
struct TreeLoader::Impl {
  Impl(ContentLibrary& library, Kind kind, std::filesystem::path file, GameObject* under, ContentErrors& errors,
       std::string rootName)
      : path(std::move(file)), under(under), doc(path.generic_string(), errors), refs(library, doc, kind),
        fields(doc, refs), builder(library, doc, fields, kind, std::move(rootName)) {}

  // Declaration order matters: members initialise from top to bottom, and refs, fields and builder
  // are each given members above them. The name for doc is taken from path because file has been
  // moved from by then.
  std::filesystem::path path;
  Handle<GameObject> under;
  loader::ContentDocument doc;
  loader::ReferenceResolver refs;
  loader::FieldDecoder fields;
  loader::TreeBuilder builder;
  bool reportMissing = true;
  bool missing = false;
  bool opened = false;
  bool failed = false;
  bool built = false;
  bool resolved = false;

  bool Open() {
    if (opened) return !failed;
    opened = true;
    // Counts as failed until the last check has passed, so each early return leaves the loader
    // unusable and a second Open repeats the first answer.
    failed = true;
    if (!under) {
      doc.ErrorAt("", "nowhere to build the objects");
      return false;
    }
    loader::ReadFailure why;
    if (!loader::ReadJsonFile(path, doc.root(), why)) {
      // Kept even when the error is suppressed, so the caller can ask fileMissing() and report it
      // elsewhere.
      missing = why.missing;
      if (!missing || reportMissing) doc.ErrorAt(why.where, why.message);
      return false;
    }
    if (!builder.Plan(*under)) return false;
    failed = false;
    built = builder.done();
    return true;
  }

  bool Build(int maxObjects) {
    // After a failed Open this stays false for good, so a loop that waits for true must check Open
    // first.
    if (!opened || failed || built) return built;
    built = builder.Step(maxObjects);
    return built;
  }

  void Resolve() {
    if (resolved || !built || failed) return;
    resolved = true;
    refs.Resolve(builder.roots());
  }
};

TreeLoader::TreeLoader(ContentLibrary& library, Kind kind, std::filesystem::path file, GameObject* under,
                       ContentErrors& errors, std::string rootName)
    : impl_(std::make_unique<Impl>(library, kind, std::move(file), under, errors, std::move(rootName))) {}

TreeLoader::~TreeLoader() = default;

bool TreeLoader::Open() { return impl_->Open(); }
bool TreeLoader::Build(int maxObjects) { return impl_->Build(maxObjects); }
void TreeLoader::Resolve() { impl_->Resolve(); }

// True means the file was usable; single values in it may still have added errors.
bool TreeLoader::LoadAll() {
  if (!Open()) return false;
  Build(INT_MAX);
  Resolve();
  return true;
}

void TreeLoader::SetReportMissingFile(bool report) { impl_->reportMissing = report; }
bool TreeLoader::fileMissing() const { return impl_->missing; }
bool TreeLoader::opened() const { return impl_->opened && !impl_->failed; }
bool TreeLoader::built() const { return impl_->built; }
bool TreeLoader::resolved() const { return impl_->resolved; }
int TreeLoader::totalObjects() const { return impl_->builder.total(); }
int TreeLoader::builtObjects() const { return impl_->builder.made(); }
const std::string& TreeLoader::fileName() const { return impl_->doc.file(); }
std::vector<GameObject*> TreeLoader::roots() const { return impl_->builder.roots(); }

}  // namespace bw
