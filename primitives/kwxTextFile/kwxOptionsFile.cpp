#include "kwxOptionsFile.h"

#include "kwxDirectories.h"
#include "kwxTextCodec.h"
#include "ulxLog.h"

#include <wx/filename.h>

wxString getOptionsFilePath() { return wxString::Format("%s/options.ini", g_resourceDirectory); }

kwxTextFile* openOptionsFile(bool forWriting)
{
    auto* file = new kwxTextFile();
    const wxString path = getOptionsFilePath();
    if (!forWriting) {
        if (wxFileName::FileExists(path))
            file->Open(path);
        return file;
    }
    file->encodingCode = kwxTextCodec::Utf16LE;
    if (!wxFileName::FileExists(path) || !file->Open(path)) {
        KWX_LOG(ULX_LOG_WARNING, "Could not open %s. Will try to create", static_cast<const char*>(path.utf8_str()));
        if (!file->Create(path))
            KWX_LOG(ULX_LOG_ERROR, "Could not create %s", static_cast<const char*>(path.utf8_str()));
    }
    return file;
}

wxString getPref(kwxTextFile* file, const wxString& key, const wxString& defaultValue)
{
    if (file == nullptr)
        return defaultValue;
    return file->getFirstMatchingValue(key, defaultValue);
}

bool getPrefBool(kwxTextFile* file, const wxString& key, bool defaultValue)
{
    const wxString v = getPref(file, key, "nan");
    if (v == "nan")
        return defaultValue;
    return v.CmpNoCase("true") == 0 || v.CmpNoCase("yes") == 0 || v.CmpNoCase("on") == 0;
}

void closeOptionsFile(kwxTextFile* file) { delete file; }
