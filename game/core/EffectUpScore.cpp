/*
 * Runs a score count and a highlight pulse side by side, one step per FixedUpdate. StartEffect
 * works out the step sizes and resets the state, and FixedUpdate then grows the label for one
 * half, shrinks it for the other and restores the base look. The mesEffect flag keeps the
 * component idle between runs.
 */
#include "game/core/EffectUpScore.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

BW_REGISTER_COMPONENT(EffectUpScore)

void EffectUpScore::Fields(bw::FieldVisitor& v) {
  v("timeEffect", timeEffect);
  v("timeHalfEffect", timeHalfEffect);
  v("colorEffect", colorEffect);
  v("addSizeFont", addSizeFont);
  v("oldColor", oldColor);
  v("oldSize", oldSize);
}

// Runs once, whichever of Start and StartEffect comes first. Reading the font size again during a
// run would take an enlarged size as the base.
void EffectUpScore::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  // Replaces any loaded value. The minimum of 1 keeps the divisions by half in StartEffect valid
  // when timeEffect is 0 or 1.
  timeHalfEffect = std::max(1, timeEffect / 2);
  myText = bw::Handle<bw::Text>(gameObject().GetComponent<bw::Text>());
  if (myText) oldSize = static_cast<float>(myText->fontSize);
}

void EffectUpScore::Start() { Prepare(); }

void EffectUpScore::StartEffect(float score) {
  Prepare();  // a page may start the effect before the component's first step
  scoreNew = score;
  stepScore = score / static_cast<float>(std::max(1, timeEffect));
  const float half = static_cast<float>(timeHalfEffect);
  stepColor = {(colorEffect.r - oldColor.r) / half, (colorEffect.g - oldColor.g) / half,
               (colorEffect.b - oldColor.b) / half, (colorEffect.a - oldColor.a) / half};
  stepSize = static_cast<float>(addSizeFont) / half;
  scoreRun = 0;
  runTime = 0;
  mesEffect = true;
  runUp = true;
  // A restart in mid-run goes back to the base look first, so growth does not pile up.
  if (myText) {
    myText->color = oldColor;
    myText->fontSize = bw::RoundToInt(oldSize);
  }
}

void EffectUpScore::FixedUpdate() {
  if (!mesEffect) return;
  bw::Text* label = myText.get();
  // Never past the target, whatever the step's rounding.
  scoreRun = scoreNew >= 0 ? std::min(scoreRun + stepScore, scoreNew) : std::max(scoreRun + stepScore, scoreNew);
  if (label) label->text = std::to_string(bw::RoundToInt64(scoreRun));
  // With timeEffect 10 each half takes 5 steps: steps 1 to 5 grow, 6 turns round, 7 to 11 shrink
  // and 12 finishes. A score of 100 rises by 10 a step and is reached at step 10.
  if (runTime < timeHalfEffect) {
    ++runTime;
    if (!label) return;
    const float sign = runUp ? 1.0f : -1.0f;
    label->color = {label->color.r + sign * stepColor.r, label->color.g + sign * stepColor.g,
                    label->color.b + sign * stepColor.b, label->color.a + sign * stepColor.a};
    label->fontSize = bw::RoundToInt(static_cast<float>(label->fontSize) + sign * stepSize);
    return;
  }
  if (runUp) {
    runUp = false;
    runTime = 0;
    return;
  }
  mesEffect = false;
  // Sets exact values, since rounding the font size at each step can leave it off the base.
  if (label) {
    label->text = std::to_string(bw::RoundToInt64(scoreNew));
    label->color = oldColor;
    label->fontSize = bw::RoundToInt(oldSize);
  }
}
