#pragma once
// The factory bank: the rigs of kvnRig, built on a real engine one after the
// other and stored as programs 0.. of one bank through the preset manager.
#include <string>

class II_miscNativeAccess;
class kwxPresetManager;

constexpr const char* kvnFactoryBankName = "Factory";

// Stores every factory program as bank bankId of the manager (emptied first,
// created when missing). False with a message on the first failure.
bool kvnWriteFactoryBank(II_miscNativeAccess& engine, kwxPresetManager& manager, int bankId, std::string& message);
