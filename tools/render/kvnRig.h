#pragma once
// The factory programs built directly through an engine's chain editing and
// parameters: the render tool uses them while no bank can be read, and the
// factory-bank generator builds the bank from them. Every builder empties the
// chain first, then appends the modules it names that the stock offers;
// module types the stock does not offer (yet) are left out, so a rig stays
// usable while module types are still missing.
#include <string>
#include <vector>

class II_miscNativeAccess;
class II_miscCoreAccess;

// Program ids of the factory bank.
enum KvnFactoryProgram : int
{
    kvnProgramClean = 0,
    kvnProgramCrunch = 1,
    kvnProgramLead = 2,
    kvnProgramHighGain = 3,
    kvnProgramEveryModule = 4,
    kvnProgramEmpty = 5,
    kvnFactoryProgramCount = 6
};

// The program's name as the bank stores it ("Clean", "Crunch", ...); empty
// for an id outside the factory set.
std::string kvnFactoryProgramName(int programId);

// Builds factory program programId on engine; false for an id outside the set.
// The modules are prepared when the engine is.
bool kvnBuildFactoryProgram(II_miscNativeAccess& engine, int programId);

void buildCleanRig(II_miscNativeAccess& engine);
void buildCrunchRig(II_miscNativeAccess& engine);
// Amplifier with its spring reverb, cabinet, chorus, delay and studio reverb.
void buildLeadRig(II_miscNativeAccess& engine);
void buildHighGainRig(II_miscNativeAccess& engine);
// One module of every available registered type, in stock order.
void buildEveryModuleRig(II_miscNativeAccess& engine);

// ---- chain helpers -------------------------------------------------------------

// Removes every module from the chain.
void kvnClearChain(II_miscNativeAccess& engine);

// Appends a module of the named stock type; null when the stock has no
// available type of that name.
II_miscCoreAccess* kvnAppendModule(II_miscNativeAccess& engine, const char* identifier);

// The type names of the chain, in order.
std::vector<std::string> kvnChainNames(II_miscNativeAccess& engine);

// The module at a chain position (either engine precision); null outside.
II_miscCoreAccess* kvnModuleAt(II_miscNativeAccess& engine, int position);

// Whether the stock offers an available type of that name.
bool kvnStockHas(II_miscNativeAccess& engine, const char* identifier);
