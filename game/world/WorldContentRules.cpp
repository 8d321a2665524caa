// What the track code relies on in content, checked by the content checker.
#include <set>
#include <string>
#include <vector>

#include "engine/content/ContentChecker.h"
#include "engine/scene/GameObject.h"
#include "game/world/BarrierController.h"
#include "game/world/CreatePoolTerrains.h"
#include "game/world/HighItemsController.h"
#include "game/world/ItemInformation.h"
#include "game/world/TerrainController.h"
#include "game/world/TerrainInformation.h"

namespace {

// The smallest bonus scene: the track shows up to five chunks of it at once.
constexpr std::size_t kMinBonusCodes = 5;

// Hands one vector to the roots of a loaded file in turn and skips null roots, so the result
// covers the whole file only because GetComponentsInChildren adds to what the vector already
// holds. The pointers are borrowed: they last no longer than the loaded content.
template <class T>
std::vector<T*> All(const bw::LoadedContent& content) {
  std::vector<T*> out;
  for (bw::GameObject* root : content.roots)
    if (root) root->GetComponentsInChildren<T>(out, true);
  return out;
}

// Scenes go first, then prefabs, all to the same f by reference. Both the rule itself and
// CheckPool walk the content this way, so a pool in one file can be held against tracks in
// another.
template <class F>
void ForEachContent(const bw::ContentContext& ctx, F f) {
  for (auto& c : ctx.scenes) f(c);
  for (auto& c : ctx.prefabs) f(c);
}

// Tests one chunk and keeps going after a failure, so a single run reports all its faults. It is
// not a read-only check: the GetStart call below works on the loaded chunk itself.
void CheckChunk(const bw::LoadedContent& content, TerrainInformation& chunk, bw::ContentErrors& errors) {
  const std::string where = "/" + chunk.gameObject().name();
  if (!chunk.coinDisplays) errors.Add(content.file, where, "chunk " + chunk.codeTerrain + " has no coinDisplays group");
  if (!chunk.coinInsteads) errors.Add(content.file, where, "chunk " + chunk.codeTerrain + " has no coinInsteads group");
  if (chunk.lengthTerrain <= 0) errors.Add(content.file, where, "chunk " + chunk.codeTerrain + " has no length");
  // Both ends are allowed: 0 and 100 pass, -1 and 101 are reported.
  if (chunk.percentRan < 0 || chunk.percentRan > 100)
    errors.Add(content.file, where, "percentRan of chunk " + chunk.codeTerrain + " is not a percentage");
  // Must run before the loop, since GetStart is what collects the display objects from the chunk;
  // without it listDisplays would hold only what was stored with the chunk.
  chunk.GetStart();
  for (auto& d : chunk.listDisplays) {
    if (!d) continue;
    // One of the two components is enough; an object is reported only when it has neither. Empty
    // links were passed over above without an error.
    if (!d->GetComponent<BarrierController>() && !d->GetComponent<ItemInformation>())
      errors.Add(content.file, where,
                 "display object " + d->name() + " of chunk " + chunk.codeTerrain +
                     " carries neither a BarrierController nor an ItemInformation");
  }
}

// Only a parentBarrier that is set gets tested. A part that leaves it empty falls back to its own
// object as root and raises no error here.
void CheckBarrierParts(const bw::LoadedContent& content, bw::ContentErrors& errors) {
  for (auto* info : All<BarrierInformation>(content)) {
    bw::GameObject* root = info->parentBarrier ? info->parentBarrier.get() : &info->gameObject();
    if (info->parentBarrier && !root->GetComponent<BarrierController>())
      errors.Add(content.file, "/" + info->gameObject().name(),
                 "parentBarrier " + root->name() + " carries no BarrierController");
  }
}

// When slot k is placed the track holds the chunks of the slots just before it, and the
// next slots are kept for their own chunks: an alternative's instance must lie at least
// `shown` slots ahead and behind, counted round the sequence, or it is never used.
void CheckAlternativesReachable(const bw::LoadedContent& content, CreatePoolTerrains& pool, int scene, int shown,
                                bw::ContentErrors& errors) {
  // The index is used without a test, so the caller must have checked that scene lies inside
  // listSceneTerrain, as CheckPool does.
  const auto& codes = pool.listSceneTerrain[static_cast<std::size_t>(scene)].listTerrain;
  const int n = static_cast<int>(codes.size());
  for (int k = 0; k < n; ++k) {
    bw::GameObject* t = pool.FindTemplate(codes[static_cast<std::size_t>(k)]);
    auto* info = t ? t->GetComponent<TerrainInformation>() : nullptr;
    // A chunk with percentRan 0 may list alternatives at any distance; they are not examined. A
    // code without a chunk template is passed over too, since CheckPool reports it on its own.
    if (!info || info->percentRan <= 0) continue;
    for (const auto& alt : info->listTerrainRan) {
      bool reachable = false;
      // A code may stand in several slots; one slot at a fitting distance settles it, and the loop
      // then stops.
      for (int j = 0; j < n && !reachable; ++j) {
        // Distance forward from slot k to slot j, wrapped round the sequence. C++ keeps the sign
        // in %, hence the added n: with n = 10, k = 8 and j = 1, -7 % 10 is -7, plus 10 gives 3,
        // and slot 1 is indeed 3 steps after slot 8.
        const int d = ((j - k) % n + n) % n;
        // The two bounds keep the slot far enough ahead and behind. With n = 10 and shown = 3,
        // distances 3 to 7 pass. With n = 5 and shown = 3 it would take d >= 3 and d <= 2 at once,
        // so a scene shorter than twice shown fails for every alternative.
        reachable = codes[static_cast<std::size_t>(j)] == alt && d >= shown && d <= n - shown;
      }
      if (!reachable)
        errors.Add(content.file, "/" + pool.gameObject().name() + "/listSceneTerrain/" + std::to_string(scene),
                   "alternative " + alt + " of chunk " + info->codeTerrain + " (slot " + std::to_string(k) +
                       ") is never off the track when its slot comes: place it at least " + std::to_string(shown) +
                       " slots away");
    }
  }
}

// Works from the inside out: the templates, then the codes of each scene, then the first chunk,
// then the tracks of all loaded content. The later steps skip codes without a template quietly,
// because the scene loop has already reported them.
void CheckPool(const bw::ContentContext& ctx, const bw::LoadedContent& content, CreatePoolTerrains& pool,
               bw::ContentErrors& errors) {
  const std::string where = "/" + pool.gameObject().name();
  std::vector<std::string> templateCodes;
  for (std::size_t i = 0; i < pool.listTypeTerrain.size(); ++i) {
    bw::GameObject* t = pool.listTypeTerrain[i];
    auto* info = t ? t->GetComponent<TerrainInformation>() : nullptr;
    if (!info) {
      errors.Add(content.file, where + "/listTypeTerrain/" + std::to_string(i), "template is not a chunk");
      continue;
    }
    // Only real chunks get here, so a slot reported as "not a chunk" cannot satisfy hasTemplate
    // later.
    templateCodes.push_back(info->codeTerrain);
  }
  auto hasTemplate = [&](const std::string& code) {
    for (auto& c : templateCodes)
      if (c == code) return true;
    return false;
  };
  if (pool.listSceneTerrain.empty()) errors.Add(content.file, where, "the pool has no terrain scenes");
  for (std::size_t s = 0; s < pool.listSceneTerrain.size(); ++s) {
    const auto& codes = pool.listSceneTerrain[s].listTerrain;
    const std::string at = where + "/listSceneTerrain/" + std::to_string(s);
    if (codes.empty()) errors.Add(content.file, at, "terrain scene " + std::to_string(s) + " has no chunks");
    // Alternatives are looked up in this scene's codes alone: one that has a template but occurs
    // only in another scene is still an error.
    const std::set<std::string> inScene(codes.begin(), codes.end());
    for (const auto& code : codes) {
      // The continue guards the lines below, which use the template and its TerrainInformation
      // without a null test.
      if (!hasTemplate(code)) {
        errors.Add(content.file, at, "chunk code " + code + " has no template");
        continue;
      }
      bw::GameObject* t = pool.FindTemplate(code);
      auto* info = t->GetComponent<TerrainInformation>();
      for (const auto& alt : info->listTerrainRan)
        if (!inScene.count(alt))
          errors.Add(content.file, at,
                     "alternative " + alt + " of chunk " + code + " does not occur in terrain scene " + std::to_string(s));
    }
  }
  // Scene 0's first chunk stands behind the menu on a first start.
  if (!pool.listSceneTerrain.empty() && !pool.listSceneTerrain[0].listTerrain.empty()) {
    bw::GameObject* first = pool.FindTemplate(pool.listSceneTerrain[0].listTerrain[0]);
    auto* info = first ? first->GetComponent<TerrainInformation>() : nullptr;
    if (info && !info->supportMenu)
      errors.Add(content.file, where, "the first chunk of terrain scene 0 does not support the menu");
  }
  // The tracks that run this pool: their scene lists must name scenes of it.
  const int scenes = static_cast<int>(pool.listSceneTerrain.size());
  // Faults of a track are filed under the track's own file, faults of the pool's scenes under the
  // pool's file, so each message points at the content to edit.
  ForEachContent(ctx, [&](const bw::LoadedContent& other) {
    for (auto* track : All<TerrainController>(other)) {
      const std::string twhere = "/" + track->gameObject().name();
      if (track->listIndexScenesNormal.empty()) errors.Add(other.file, twhere, "the track has no normal scene");
      for (int s : track->listIndexScenesNormal) {
        // Besides reporting, this keeps a bad index away from CheckAlternativesReachable, which
        // indexes the scene list directly.
        if (s < 0 || s >= scenes) {
          errors.Add(other.file, twhere, "normal scene " + std::to_string(s) + " is not in the pool");
          continue;
        }
        CheckAlternativesReachable(content, pool, s, track->maxShowTerrainFront, errors);
      }
      for (int s : track->listIndexScenesBonus) {
        if (s < 0 || s >= scenes) {
          errors.Add(other.file, twhere, "bonus scene " + std::to_string(s) + " is not in the pool");
          continue;
        }
        // The longer of two needs wins: a maxShowTerrainBack of 3 gives max(5, 4) = 5, while 7
        // gives max(5, 8) = 8.
        const std::size_t need = std::max<std::size_t>(kMinBonusCodes, static_cast<std::size_t>(track->maxShowTerrainBack) + 1);
        const auto& codes = pool.listSceneTerrain[static_cast<std::size_t>(s)].listTerrain;
        if (codes.size() < need)
          errors.Add(other.file, twhere,
                     "bonus scene " + std::to_string(s) + " is shorter than " + std::to_string(need) + " chunks");
        // Taken on the bonus road, a road-bonus pickup would start a second take-off, whose
        // return leads to the bonus scene as if it were a normal one.
        for (const auto& code : codes) {
          bw::GameObject* t = pool.FindTemplate(code);
          if (!t) continue;
          std::vector<ItemInformation*> items;
          // Looks through the children as well, because a pickup sits somewhere below the chunk's
          // root. A code listed twice in the scene is searched, and reported, twice.
          t->GetComponentsInChildren(items, true);
          for (const ItemInformation* item : items)
            if (item->typeItem == TypeItems::roadBonus)
              errors.Add(content.file, where,
                         "chunk " + code + " of bonus scene " + std::to_string(s) + " carries a road-bonus pickup");
        }
      }
    }
  });
}

void CheckSkyItems(const bw::LoadedContent& content, HighItemsController& high, bw::ContentErrors& errors) {
  const std::string where = "/" + high.gameObject().name();
  // An empty link and an object without an ItemInformation get the same message; the index in the
  // path tells which entry is meant.
  auto sky = [&](const std::vector<HighItemsController::ObjectLink>& list, const char* field) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto* item = list[i] ? list[i]->GetComponent<ItemInformation>() : nullptr;
      if (!item)
        errors.Add(content.file, where + "/" + field + "/" + std::to_string(i), "sky pickup without an ItemInformation");
      else if (!item->heightItem)
        errors.Add(content.file, where + "/" + field + "/" + std::to_string(i), "sky pickup is not marked heightItem");
    }
  };
  sky(high.listCoins, "listCoins");
  sky(high.listItems, "listItems");
  // Only the coin list has to hold something. An empty listItems, or an empty effect list, passes.
  if (high.listCoins.empty()) errors.Add(content.file, where, "no sky coins");
  auto effects = [&](const std::vector<HighItemsController::ObjectLink>& list, const char* field) {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!list[i] || !list[i]->GetComponent<PlayParticle>())
        errors.Add(content.file, where + "/" + field + "/" + std::to_string(i), "effect without a PlayParticle");
  };
  effects(high.listParEatCoins, "listParEatCoins");
  effects(high.listParEatItems, "listParEatItems");
}

// The constructor only registers the rule; the checks run later, when the checker calls the lambda
// with the loaded content.
struct Registrar {
  Registrar() {
    bw::AddContentRule("world.track", [](const bw::ContentContext& ctx, bw::ContentErrors& errors) {
      ForEachContent(ctx, [&](const bw::LoadedContent& content) {
        for (auto* chunk : All<TerrainInformation>(content)) CheckChunk(content, *chunk, errors);
        CheckBarrierParts(content, errors);
        // Takes the whole context besides this file's content, since the tracks may be in other
        // scenes or prefabs.
        for (auto* pool : All<CreatePoolTerrains>(content)) CheckPool(ctx, content, *pool, errors);
        for (auto* high : All<HighItemsController>(content)) CheckSkyItems(content, *high, errors);
      });
    });
  }
};
// Nothing refers to this object; it exists for its constructor, which runs during static
// initialization. In a static library the linker may drop a file that nobody refers to, and the
// rule would then vanish without an error.
const Registrar registrar;

}  // namespace
