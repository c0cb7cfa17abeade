#pragma once
// A small typed settings store kept in one binary file ("preferences.dat",
// magic "ulxpref\0", version 6, then the records of kwxPrefRecords.h back to
// back). The standalone keeps its audio and MIDI device choices in it.
//
// register: declare an entry with texts, range and default (an entry that
//           exists keeps its value, clamped into the new range);
// set:      change a value, registering the entry with an open range when new;
// get:      the value clamped to its range, or the default when missing.
//
// Every operation holds the store's re-entrant lock. Saving writes a temporary
// file that replaces the old one only when complete; loading checks every
// record's size against its type before use and drops damaged records.
#include "kwxPrefRecords.h"

#include <wx/string.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class wxPanel;
class wxWindow;
using kwxPrefPanelFactory = wxPanel* (*)(wxWindow*);

// A colour as three bytes; converts to and from any colour type with Red(),
// Green(), Blue() and a (r, g, b) constructor, such as wxColour.
struct kwxPrefColor
{
    unsigned char red = 0, green = 0, blue = 0;

    kwxPrefColor() = default;
    kwxPrefColor(unsigned char r, unsigned char g, unsigned char b) : red(r), green(g), blue(b) {}
    template <typename C, typename = decltype(std::declval<const C&>().Red())>
    kwxPrefColor(const C& c) : red(c.Red()), green(c.Green()), blue(c.Blue())
    {
    }
    template <typename C, typename = decltype(std::declval<const C&>().Red())>
    operator C() const
    {
        return C(red, green, blue);
    }
    bool operator==(const kwxPrefColor&) const = default;
};

class kwxPref
{
public:
    static constexpr char kMagic[8] = {'u', 'l', 'x', 'p', 'r', 'e', 'f', '\0'};
    static constexpr std::int32_t kVersion = 6;
    static constexpr int kHeadSize = 12;
    static constexpr long long kInt64Limit = 922337203685477580LL; // one tenth of the 64-bit range
    // A store of a few dozen entries of at most a few kilobytes each; a file
    // larger than this is not read, and the entries in memory stay.
    static constexpr long long kMaxFileBytes = 16LL * 1024 * 1024;

    explicit kwxPref(const wxString& path = wxString());
    virtual ~kwxPref();
    kwxPref(const kwxPref&) = delete;
    kwxPref& operator=(const kwxPref&) = delete;

    void associateWithFile(const wxString& path);
    bool loadFromFile();
    bool saveToFile();

    bool doesSettingExist(const wxString& key);
    // Only safe to use while the caller holds no other thread's interest in the
    // store: records stay put until the store is loaded again or destroyed.
    kwxPrefEntryInternal* findEntry(const wxString& key, int type);

    bool registerInt(const wxString& key, const wxString& caption, const wxString& description, int value, int tag,
                     int minimum, int maximum, int storageClass, const wxString& hint);
    bool registerI64(const wxString& key, const wxString& caption, const wxString& description, long long value,
                     int tag, long long minimum, long long maximum, int storageClass, const wxString& hint);
    bool registerF32(const wxString& key, const wxString& caption, const wxString& description, float value, int tag,
                     float minimum, float maximum, int storageClass, const wxString& hint);
    bool registerF64(const wxString& key, const wxString& caption, const wxString& description, double value,
                     int tag, double minimum, double maximum, int storageClass, const wxString& hint);
    bool registerBool(const wxString& key, const wxString& caption, const wxString& description, bool value, int tag,
                      int storageClass, const wxString& hint);
    bool registerString(const wxString& key, const wxString& caption, const wxString& description,
                        const wxString& value, int tag, int storageClass, const wxString& hint);
    bool registerColor(const wxString& key, const wxString& caption, const wxString& description,
                       kwxPrefColor value, int tag, int storageClass, const wxString& hint);
    // The function is kept in memory only; it is never written or read back.
    bool registerCallback(const wxString& key, const wxString& caption, const wxString& description,
                          kwxPrefPanelFactory function, int tag, int storageClass, const wxString& hint);

    bool setInt(const wxString& key, int value);
    bool setI64(const wxString& key, long long value);
    bool setF32(const wxString& key, float value);
    bool setF64(const wxString& key, double value);
    bool setBool(const wxString& key, bool value);
    bool setString(const wxString& key, const wxString& value);
    bool setColor(const wxString& key, kwxPrefColor value);

    int getInt(const wxString& key, int defaultValue);
    long long getI64(const wxString& key, long long defaultValue);
    float getF32(const wxString& key, float defaultValue);
    double getF64(const wxString& key, double defaultValue);
    bool getBool(const wxString& key, bool defaultValue);
    wxString getString(const wxString& key, const wxString& defaultValue);
    kwxPrefColor getColor(const wxString& key);
    // The callback registered in this process, null otherwise.
    kwxPrefPanelFactory getCallback(const wxString& key);

    static int limitInt32(const kwxPrefEntryInternalInt32* entry);
    static long long limitInt64(const kwxPrefEntryInternalInt64* entry);
    static float limitF32(const kwxPrefEntryInternalF32* entry);
    static double limitF64(const kwxPrefEntryInternalF64* entry);

    // Text fields: at most fieldBytes / 4 - 1 characters, zero-filled; reading
    // stops at the first zero unit or at the field's end.
    static void string2storage(const wxString& text, unsigned char* field, int fieldBytes);
    static wxString storage2string(const unsigned char* field, int fieldBytes);

    size_t getEntryCount();

private:
    struct Entry
    {
        std::unique_ptr<unsigned char[]> bytes;
        int size = 0;
        kwxPrefPanelFactory callback = nullptr;
        kwxPrefEntryInternal* head() { return reinterpret_cast<kwxPrefEntryInternal*>(bytes.get()); }
    };

    kwxPrefEntryInternal* createEntry(int type, const wxString& key, const wxString& caption,
                                      const wxString& description, int tag, int storageClass, const wxString& hint);
    static void fillTexts(kwxPrefEntryInternal* e, const wxString& caption, const wxString& description, int tag,
                          int storageClass, const wxString& hint);
    Entry* findEntryRecord(const wxString& key, int type);

    wxString m_path;
    std::vector<Entry> m_entries;
    std::recursive_mutex m_lock;
};
