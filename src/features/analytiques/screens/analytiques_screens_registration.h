#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::analytiques {

// "AnalytiquesScreen", the analytics page in the shells; settings open on "analytiques".
void registerAnalytiquesScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::analytiques
