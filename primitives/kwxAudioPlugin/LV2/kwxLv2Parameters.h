#pragma once
// The engine's host-automatable parameters as LV2 control inputs: name,
// symbol, range, kind and default (the value the engine holds in the program
// it starts with, since hosts start every port at its default).
#include <string>
#include <vector>

class II_miscNativeAccess;

struct kwxLv2Parameter
{
    std::string latin1Name; // the engine's name, as stored
    std::string name;       // the same text as UTF-8
    std::string symbol;     // unique C identifier
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    int kind = 0;           // the engine's kind: 1 integer, 2 float, 4 switch
};

// The port symbols the layout uses itself; parameters never take them.
const std::vector<std::string>& kwxLv2ReservedSymbols();

// The engine's current value of a host parameter, held inside its range (the
// minimum when the engine has no number); switches 0 or 1, integers whole.
float kwxLv2CurrentValue(II_miscNativeAccess& engine, int index);

// Every host-automatable parameter of the engine, in host order.
std::vector<kwxLv2Parameter> kwxLv2DescribeParameters(II_miscNativeAccess& engine);
