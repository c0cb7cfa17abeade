// The preset block around a module's own record: two flag words (on/off,
// mono) and, in the older type 11, 36 reserved bytes before the record.
#include "kwxcModuleCore.h"

#include "kwxCrackers.h"
#include "ulxLog.h"

#include <cstring>

namespace {

// Both layouts keep the flags at bytes 0 and 4; only the start of the record moves, from 8 to 8 +
// 36 = 44.
constexpr int kHead10 = 8;
constexpr int kHead11 = 44;

int headSize(int type)
{
    if (type == KWX_PRESET_TYPE_CURRENT)
        return kHead10;
    if (type == KWX_PRESET_TYPE_OLD)
        return kHead11;
    // An unknown type; callers test for a negative value before using the result as an offset.
    return -1;
}

std::int32_t readWord(const char* p)
{
    // Copied instead of cast, since the block may not be aligned; the return converts the
    // little-endian word to a native integer.
    int32le w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

} // namespace

// ---- preset blocks ---------------------------------------------------------------

template <typename T, int Q>
int kwxcModuleCore<T, Q>::getPresetSize(int type)
{
    const int head = headSize(type);
    if (head < 0)
        return 0;
    const int n = OnGetPresetSize();
    // A 100-byte record gives 108 bytes in the current type and 144 in the old one.
    return (n > 0 ? n : 0) + head;
}

template <typename T, int Q>
char* kwxcModuleCore<T, Q>::getPreset(int type)
{
    const int head = headSize(type);
    if (head < 0)
        return nullptr;
    const int size = getPresetSize(type);
    // The caller owns the block and frees it with delete[]. Zeroing covers the reserved bytes and
    // the record of a module that returns none.
    char* block = new char[static_cast<std::size_t>(size)];
    std::memset(block, 0, static_cast<std::size_t>(size));
    const boolxe on(enabled.load(std::memory_order_acquire));
    const boolxe mono(getCurrentProcessingChannels() == 1);
    std::memcpy(block, &on, sizeof on);
    std::memcpy(block + 4, &mono, sizeof mono);
    char* data = OnGetPreset();
    // OnGetPreset hands over an array made with new[], which must hold at least size - head bytes.
    if (data != nullptr) {
        std::memcpy(block + head, data, static_cast<std::size_t>(size - head));
        delete[] data;
    }
    return block;
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::acceptsPresetWithSize(int size, int type)
{
    const int head = headSize(type);
    return OnAcceptsPresetWithSize(head < 0 ? 0 : size - head);
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::OnAcceptsPresetWithSize(int dataSize)
{
    return OnGetPresetSize() >= dataSize;
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::acceptsSmallerPresets()
{
    return false;
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::resetPreset()
{
    enabled.store(true, std::memory_order_release);
    // A null record of length zero asks the module for its defaults.
    const bool result = OnSetPreset(nullptr, 0);
    checkGuardBytes("resetting preset");
    return result;
}

template <typename T, int Q>
bool kwxcModuleCore<T, Q>::setPreset(char* block, int size, int type)
{
    const int head = headSize(type);
    if (head < 0)
        return false;
    if (block == nullptr || size < head) {
        // Not even the flags are there: end at the defaults, read nothing.
        KWX_LOG(ULX_LOG_WARNING, "Module preset block of %d bytes is too short, applying default values.", size);
        enabled.store(true, std::memory_order_release);
        OnSetPreset(nullptr, 0);
        checkGuardBytes("resetting preset due to bad preset");
        return false;
    }
    // The flags take effect before the size is compared, so they hold even if the record is not
    // loaded. Any word other than kTrue means off, or two channels.
    enabled.store(readWord(block) == boolxe::kTrue, std::memory_order_release);
    setCurrentProcessingChannels(readWord(block + 4) == boolxe::kTrue ? 1 : 2);
    // Defaults go in first so that fields missing from a shorter record still have a value. With
    // 108 bytes expected, a block of 68 stops at the defaults and returns true, unless
    // acceptsSmallerPresets lets its 60 record bytes load. A block of 148 passes all its 140 on.
    if (size != getPresetSize(type)) {
        KWX_LOG(ULX_LOG_STATUS, "Module preset size differs from current version, probably an old version. "
                                "Applying default values first.");
        OnSetPreset(nullptr, 0);
        checkGuardBytes("resetting preset due to bad preset");
        if (size < getPresetSize(type) && !acceptsSmallerPresets()) {
            KWX_LOG(ULX_LOG_STATUS, "Module does not accept older version presets");
            return true;
        }
    }
    const bool result = OnSetPreset(block + head, size - head);
    checkGuardBytes("loading preset");
    return result;
}

template class kwxcModuleCore<float, 0>;
template class kwxcModuleCore<double, 1>;
