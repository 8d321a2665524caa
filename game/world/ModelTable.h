#pragma once
// Models built from primitives in code, found by content as "Model:<name>". Any part of the
// game may add its own; the world's track models are added at program start.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw {
class ModelDescription;
}

namespace world {
using ModelBuilder = std::function<void(bw::ModelDescription&)>;
// A later model of the same name replaces the earlier one.
void RegisterModel(std::string name, ModelBuilder build);
std::vector<std::string> ModelNames();
}  // namespace world
