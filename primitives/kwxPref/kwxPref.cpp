/*
 * Typed settings are kept as fixed-size byte records in one vector, and a linear search by key and
 * type finds them. Register operations create a record or refresh its texts and range, set
 * operations write into it or fall back to the matching register call, and get operations decode
 * it. Numeric values pass through the limit functions on registering, setting and reading, so a
 * result stays inside the range stored beside it. A path given at construction is loaded at once,
 * and a store that has a path saves itself when destroyed. The store's lock guards the shared
 * vector and is taken again by nested calls, so it must stay recursive.
 */
#include "kwxPref.h"

#include "ulxLog.h"

#include <wx/intl.h>

#include <cfloat>
#include <cmath>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Storage classes of entries made by set operations.
constexpr std::int32_t kPlainClass = 1;
constexpr std::int32_t kColorClass = 5;

// The cast is unchecked. It holds because findEntryRecord has matched the type or createEntry has
// just allocated a record of that type's size; pass R only together with its own type constant.
template <typename R>
R* as(kwxPrefEntryInternal* e)
{
    return static_cast<R*>(e);
}

// The 64-bit integer fields are unsigned, so they are turned back to signed before comparing. A
// stored -1 would otherwise count as 18446744073709551615 and land above the maximum.
long long toI64(std::uint64_t v) { return static_cast<long long>(v); }
std::uint64_t fromI64(long long v) { return static_cast<std::uint64_t>(v); }

} // namespace

// An empty path gives a store that lives in memory only: nothing is read here and nothing is
// written at destruction. The result of loading is not examined, so construction completes either
// way.
kwxPref::kwxPref(const wxString& path)
{
    if (!path.empty()) {
        associateWithFile(path);
        loadFromFile();
    }
}

// The save result cannot be reported from here; a caller that needs it calls saveToFile itself
// beforehand. Other threads must have finished with the store by now, because the path is tested
// before any lock is taken.
kwxPref::~kwxPref()
{
    if (!m_path.empty())
        saveToFile();
}

// Only the path changes: entries in memory stay, and nothing is loaded or saved. The destructor
// later writes to whichever path was set last, and an empty one turns that final save off.
void kwxPref::associateWithFile(const wxString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_path = path;
}

size_t kwxPref::getEntryCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Counts records, not distinct keys: a key used with two types counts twice.
    return m_entries.size();
}

// ---- texts -------------------------------------------------------------------------

void kwxPref::string2storage(const wxString& text, unsigned char* field, int fieldBytes)
{
    if (field == nullptr || fieldBytes <= 0)
        return;
    // Clearing the whole field supplies the terminating zero and removes the tail of a longer text
    // stored before.
    std::memset(field, 0, static_cast<size_t>(fieldBytes));
    // A character takes four bytes and the last unit is kept for the terminator, so a 64-byte
    // field holds 64 / 4 - 1 = 15 characters and longer text is cut.
    const size_t capacity = static_cast<size_t>(fieldBytes / 4 - 1);
    size_t i = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end() && i < capacity; ++it, ++i) {
        const std::uint32_t c = static_cast<std::uint32_t>((*it).GetValue());
        // The highest byte goes first whatever the machine's own byte order, so 'A' (0x41) becomes
        // 00 00 00 41. storage2string must mirror this order.
        field[4 * i + 0] = static_cast<unsigned char>(c >> 24);
        field[4 * i + 1] = static_cast<unsigned char>(c >> 16);
        field[4 * i + 2] = static_cast<unsigned char>(c >> 8);
        field[4 * i + 3] = static_cast<unsigned char>(c);
    }
}

wxString kwxPref::storage2string(const unsigned char* field, int fieldBytes)
{
    if (field == nullptr || fieldBytes < 4)
        return wxString();
    std::wstring s;
    // Only whole units are read: a 10-byte field gives the units at 0 and 4, and its last two
    // bytes are ignored. The bound also ends the text when a damaged field has no terminator.
    for (int i = 0; i + 3 < fieldBytes; i += 4) {
        std::uint32_t c = (static_cast<std::uint32_t>(field[i]) << 24) | (static_cast<std::uint32_t>(field[i + 1]) << 16) |
                          (static_cast<std::uint32_t>(field[i + 2]) << 8) | field[i + 3];
        if (c == 0)
            break;
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD; // a damaged field reads as replacement characters
        s += static_cast<wchar_t>(c);
    }
    return wxString(s);
}

// ---- lookup -------------------------------------------------------------------------

kwxPref::Entry* kwxPref::findEntryRecord(const wxString& key, int type)
{
    // The caller must hold the lock. The returned Entry pointer is good only until the vector
    // grows or is reloaded. Keys are compared in their stored form, so a key has to fit its field
    // whole to be found again.
    for (Entry& e : m_entries) {
        kwxPrefEntryInternal* h = e.head();
        if (storage2string(h->key, sizeof h->key) != key)
            continue;
        // Type 0 matches a record of any type.
        if (type == 0 || h->type == type)
            return &e;
        // A type mismatch is logged but the search goes on, because the same key may exist once
        // per type. After setInt and then setF32 on one new key there are two records, and looking
        // up the float one logs an error while passing the integer.
        KWX_LOG(ULX_LOG_ERROR, "Requested preference had wrong type");
    }
    return nullptr;
}

// The record pointer outlives the lock taken here. Values written through it are not clamped until
// a get, set or register operation handles the entry.
kwxPrefEntryInternal* kwxPref::findEntry(const wxString& key, int type)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* e = findEntryRecord(key, type);
    return e != nullptr ? e->head() : nullptr;
}

bool kwxPref::doesSettingExist(const wxString& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An entry of any type counts, so true does not promise that a get of a particular type will
    // find it.
    return findEntryRecord(key, 0) != nullptr;
}

// ---- clamping -------------------------------------------------------------------------

int kwxPref::limitInt32(const kwxPrefEntryInternalInt32* e)
{
    const int v = e->value, lo = e->minimum, hi = e->maximum;
    // With a range of 0 to 10, 12 gives 10 and -3 gives 0. The minimum must not exceed the
    // maximum; nothing checks this.
    return v < lo ? lo : (v > hi ? hi : v);
}

long long kwxPref::limitInt64(const kwxPrefEntryInternalInt64* e)
{
    const long long v = toI64(e->value), lo = toI64(e->minimum), hi = toI64(e->maximum);
    return v < lo ? lo : (v > hi ? hi : v);
}

float kwxPref::limitF32(const kwxPrefEntryInternalF32* e)
{
    // Comparisons with NaN are false, so an unsanitized NaN would pass both tests below and be
    // returned as it is. The bounds are treated alike, since a NaN bound would never limit
    // anything.
    const float v = kwxSanitizeFloat(e->value.getRaw());
    const float lo = kwxSanitizeFloat(e->minimum.getRaw());
    const float hi = kwxSanitizeFloat(e->maximum.getRaw());
    return v < lo ? lo : (v > hi ? hi : v);
}

namespace {
// Doubles follow the float rule: a stored NaN or infinity counts as 0.5, so
// the registered range always holds.
double finiteOrHalf(double x)
{
    if (std::isfinite(x))
        return x;
    KWX_LOG(ULX_LOG_BUG, "Number was not finite");
    return 0.5;
}
} // namespace

double kwxPref::limitF64(const kwxPrefEntryInternalF64* e)
{
    // The bounds follow the same rule, so an infinite maximum would act as 0.5 and pull a value of
    // 3 down to it. Open ranges therefore use the largest finite number.
    const double v = finiteOrHalf(e->value), lo = finiteOrHalf(e->minimum), hi = finiteOrHalf(e->maximum);
    return v < lo ? lo : (v > hi ? hi : v);
}

// ---- register -------------------------------------------------------------------------

void kwxPref::fillTexts(kwxPrefEntryInternal* e, const wxString& caption, const wxString& description, int tag,
                        int storageClass, const wxString& hint)
{
    // Only the descriptive fields are replaced. Key, type, size and value stay, which lets the
    // register operations refresh an existing entry without losing the user's setting.
    string2storage(caption, e->caption, sizeof e->caption);
    string2storage(description, e->description, sizeof e->description);
    string2storage(hint, e->hint, sizeof e->hint);
    e->tag = tag;
    e->storageClass = storageClass;
}

// Appends without looking for a duplicate, so the caller searches first, under the lock. The value
// part is left zero for the caller to fill.
kwxPrefEntryInternal* kwxPref::createEntry(int type, const wxString& key, const wxString& caption,
                                           const wxString& description, int tag, int storageClass,
                                           const wxString& hint)
{
    Entry entry;
    entry.size = kwxPrefRecordSize(type);
    // The trailing parentheses zero the buffer, so fields nobody sets have a defined content.
    entry.bytes.reset(new unsigned char[static_cast<size_t>(entry.size)]());
    kwxPrefEntryInternal* h = entry.head();
    h->size = entry.size;
    h->type = type;
    string2storage(key, h->key, sizeof h->key);
    fillTexts(h, caption, description, tag, storageClass, hint);
    // Moving the Entry hands over ownership of the buffer but leaves the bytes where they are.
    // Record pointers therefore survive growth of the vector, while Entry pointers do not.
    m_entries.push_back(std::move(entry));
    return m_entries.back().head();
}

// Returns true when the entry was created and false when it already existed; the other register
// operations answer the same way.
bool kwxPref::registerInt(const wxString& key, const wxString& caption, const wxString& description, int value,
                          int tag, int minimum, int maximum, int storageClass, const wxString& hint)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_INT32);
    auto* e = as<kwxPrefEntryInternalInt32>(found != nullptr ? found->head()
                                                             : createEntry(KWX_PREF_INT32, key, caption, description,
                                                                           tag, storageClass, hint));
    // For an existing entry the value argument is ignored and the stored setting wins.
    if (found != nullptr)
        fillTexts(e, caption, description, tag, storageClass, hint);
    else
        e->value = value;
    e->minimum = minimum;
    e->maximum = maximum;
    // Clamping reads the range from the record, so both bounds must be written first. A stored 50
    // registered again with 0 to 40 becomes 40.
    e->value = limitInt32(e);
    return found == nullptr;
}

bool kwxPref::registerI64(const wxString& key, const wxString& caption, const wxString& description,
                          long long value, int tag, long long minimum, long long maximum, int storageClass,
                          const wxString& hint)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_INT64);
    auto* e = as<kwxPrefEntryInternalInt64>(found != nullptr ? found->head()
                                                             : createEntry(KWX_PREF_INT64, key, caption, description,
                                                                           tag, storageClass, hint));
    if (found != nullptr)
        fillTexts(e, caption, description, tag, storageClass, hint);
    else
        e->value = fromI64(value);
    e->minimum = fromI64(minimum);
    e->maximum = fromI64(maximum);
    // The clamp works on signed numbers and its result is converted back for storage, so negative
    // bounds order correctly.
    e->value = fromI64(limitInt64(e));
    return found == nullptr;
}

bool kwxPref::registerF32(const wxString& key, const wxString& caption, const wxString& description, float value,
                          int tag, float minimum, float maximum, int storageClass, const wxString& hint)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_F32);
    auto* e = as<kwxPrefEntryInternalF32>(found != nullptr ? found->head()
                                                           : createEntry(KWX_PREF_F32, key, caption, description, tag,
                                                                         storageClass, hint));
    if (found != nullptr)
        fillTexts(e, caption, description, tag, storageClass, hint);
    else
        e->value = value;
    e->minimum = minimum;
    e->maximum = maximum;
    // The clamped result replaces the stored number, so a default that is not finite does not
    // remain in the record.
    e->value = limitF32(e);
    return found == nullptr;
}

bool kwxPref::registerF64(const wxString& key, const wxString& caption, const wxString& description, double value,
                          int tag, double minimum, double maximum, int storageClass, const wxString& hint)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_F64);
    auto* e = as<kwxPrefEntryInternalF64>(found != nullptr ? found->head()
                                                           : createEntry(KWX_PREF_F64, key, caption, description, tag,
                                                                         storageClass, hint));
    if (found != nullptr)
        fillTexts(e, caption, description, tag, storageClass, hint);
    else
        e->value = value;
    e->minimum = minimum;
    e->maximum = maximum;
    // A NaN default with a range of 1 to 2 first counts as 0.5 and is then raised to 1.
    e->value = limitF64(e);
    return found == nullptr;
}

bool kwxPref::registerBool(const wxString& key, const wxString& caption, const wxString& description, bool value,
                           int tag, int storageClass, const wxString& hint)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_BOOL);
    // A bool has no range to apply, so an existing entry only gets new texts and its value is
    // untouched.
    if (found != nullptr) {
        fillTexts(found->head(), caption, description, tag, storageClass, hint);
        return false;
    }
    as<kwxPrefEntryInternalBool>(createEntry(KWX_PREF_BOOL, key, caption, description, tag, storageClass, hint))
        ->value = value;
    return true;
}

bool kwxPref::registerString(const wxString& key, const wxString& caption, const wxString& description,
                             const wxString& value, int tag, int storageClass, const wxString& hint)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_STRING);
    if (found != nullptr) {
        fillTexts(found->head(), caption, description, tag, storageClass, hint);
        return false;
    }
    auto* e = as<kwxPrefEntryInternalString>(
        createEntry(KWX_PREF_STRING, key, caption, description, tag, storageClass, hint));
    // Text beyond the field's capacity is cut silently, and the result is still true.
    string2storage(value, e->text, sizeof e->text);
    return true;
}

bool kwxPref::registerColor(const wxString& key, const wxString& caption, const wxString& description,
                            kwxPrefColor value, int tag, int storageClass, const wxString& hint)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_COLOR);
    if (found != nullptr) {
        fillTexts(found->head(), caption, description, tag, storageClass, hint);
        return false;
    }
    auto* e = as<kwxPrefEntryInternalColor>(
        createEntry(KWX_PREF_COLOR, key, caption, description, tag, storageClass, hint));
    e->red = value.red;
    e->green = value.green;
    e->blue = value.blue;
    e->zero = 0;
    return true;
}

bool kwxPref::registerCallback(const wxString& key, const wxString& caption, const wxString& description,
                               kwxPrefPanelFactory function, int tag, int storageClass, const wxString& hint)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_CALLBACK);
    if (found != nullptr) {
        fillTexts(found->head(), caption, description, tag, storageClass, hint);
        // Unlike a value, the function is replaced on every registration: an entry that came from
        // the file has none, so each run has to supply it again.
        found->callback = function;
        return false;
    }
    createEntry(KWX_PREF_CALLBACK, key, caption, description, tag, storageClass, hint);
    // The function lives in the Entry beside the record bytes, and createEntry returns only the
    // record. The new Entry is the last one, and the lock keeps it so.
    m_entries.back().callback = function;
    return true;
}

// ---- set ---------------------------------------------------------------------------------

bool kwxPref::setInt(const wxString& key, int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (Entry* found = findEntryRecord(key, KWX_PREF_INT32)) {
        auto* e = as<kwxPrefEntryInternalInt32>(found->head());
        // The raw value is stored first because limitInt32 works on the record. Getters wait for
        // the lock, so they do not see the unclamped number.
        e->value = value;
        e->value = limitInt32(e);
        return true;
    }
    // registerInt takes the lock a second time on this thread. The full int range leaves the value
    // unchanged; a later registerInt can add texts and narrow the range.
    registerInt(key, wxString(), wxString(), value, 0, INT_MIN, INT_MAX, kPlainClass, wxString());
    return true;
}

bool kwxPref::setI64(const wxString& key, long long value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (Entry* found = findEntryRecord(key, KWX_PREF_INT64)) {
        auto* e = as<kwxPrefEntryInternalInt64>(found->head());
        e->value = fromI64(value);
        e->value = fromI64(limitInt64(e));
        return true;
    }
    // The open range is narrower than the type: a new entry set to 9223372036854775807 is stored
    // as 922337203685477580.
    registerI64(key, wxString(), wxString(), value, 0, -kInt64Limit, kInt64Limit, kPlainClass, wxString());
    return true;
}

bool kwxPref::setF32(const wxString& key, float value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (Entry* found = findEntryRecord(key, KWX_PREF_F32)) {
        auto* e = as<kwxPrefEntryInternalF32>(found->head());
        e->value = value;
        e->value = limitF32(e);
        return true;
    }
    // Finite limits are used because an infinite bound would be sanitized when the range is
    // applied.
    registerF32(key, wxString(), wxString(), value, 0, -FLT_MAX, FLT_MAX, kPlainClass, wxString());
    return true;
}

bool kwxPref::setF64(const wxString& key, double value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (Entry* found = findEntryRecord(key, KWX_PREF_F64)) {
        auto* e = as<kwxPrefEntryInternalF64>(found->head());
        e->value = value;
        e->value = limitF64(e);
        return true;
    }
    registerF64(key, wxString(), wxString(), value, 0, -DBL_MAX, DBL_MAX, kPlainClass, wxString());
    return true;
}

bool kwxPref::setBool(const wxString& key, bool value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (Entry* found = findEntryRecord(key, KWX_PREF_BOOL)) {
        as<kwxPrefEntryInternalBool>(found->head())->value = value;
        return true;
    }
    registerBool(key, wxString(), wxString(), value, 0, kPlainClass, wxString());
    return true;
}

bool kwxPref::setString(const wxString& key, const wxString& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (Entry* found = findEntryRecord(key, KWX_PREF_STRING)) {
        auto* e = as<kwxPrefEntryInternalString>(found->head());
        string2storage(value, e->text, sizeof e->text);
        return true;
    }
    registerString(key, wxString(), wxString(), value, 0, kPlainClass, wxString());
    return true;
}

bool kwxPref::setColor(const wxString& key, kwxPrefColor value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (Entry* found = findEntryRecord(key, KWX_PREF_COLOR)) {
        auto* e = as<kwxPrefEntryInternalColor>(found->head());
        e->red = value.red;
        e->green = value.green;
        e->blue = value.blue;
        e->zero = 0;
        return true;
    }
    // The hint is translated when the entry is created and stored as plain text, so a later
    // language change does not alter it until registerColor supplies another.
    registerColor(key, wxString(), wxString(), value, 0, kColorClass,
                  wxGetTranslation("*msg->Please press to change"));
    return true;
}

// ---- get ---------------------------------------------------------------------------------

int kwxPref::getInt(const wxString& key, int defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_INT32);
    // The value is clamped again on reading, since it may have come from the file or been changed
    // through findEntry; the record itself is not corrected. The default is returned unclamped,
    // because without an entry there is no range.
    return found != nullptr ? limitInt32(as<kwxPrefEntryInternalInt32>(found->head())) : defaultValue;
}

long long kwxPref::getI64(const wxString& key, long long defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_INT64);
    return found != nullptr ? limitInt64(as<kwxPrefEntryInternalInt64>(found->head())) : defaultValue;
}

float kwxPref::getF32(const wxString& key, float defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_F32);
    return found != nullptr ? limitF32(as<kwxPrefEntryInternalF32>(found->head())) : defaultValue;
}

double kwxPref::getF64(const wxString& key, double defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_F64);
    return found != nullptr ? limitF64(as<kwxPrefEntryInternalF64>(found->head())) : defaultValue;
}

bool kwxPref::getBool(const wxString& key, bool defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_BOOL);
    return found != nullptr ? static_cast<bool>(as<kwxPrefEntryInternalBool>(found->head())->value) : defaultValue;
}

wxString kwxPref::getString(const wxString& key, const wxString& defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_STRING);
    // The default stands in only for a missing entry. A stored empty text is returned as empty.
    if (found == nullptr)
        return defaultValue;
    const auto* e = as<kwxPrefEntryInternalString>(found->head());
    return storage2string(e->text, sizeof e->text);
}

kwxPrefColor kwxPref::getColor(const wxString& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_COLOR);
    // There is no default argument, so a missing entry yields this fixed red. A caller that must
    // tell the two apart has to check for the entry first.
    if (found == nullptr)
        return kwxPrefColor(192, 30, 40);
    const auto* e = as<kwxPrefEntryInternalColor>(found->head());
    return kwxPrefColor(e->red, e->green, e->blue);
}

kwxPrefPanelFactory kwxPref::getCallback(const wxString& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Entry* found = findEntryRecord(key, KWX_PREF_CALLBACK);
    // Null means either that no such entry exists or that it was loaded and its function has not
    // been registered in this run, so test the result before calling it.
    return found != nullptr ? found->callback : nullptr;
}
