/*
 * Writes the HTML page of a session log in stages: the constructor leaves a table cell open, rows
 * are appended inside it, and the destructor closes it. Finished rows arrive through appendRow,
 * while toolkit messages pass from DoLogRecord to DoLog, which borrows the message buffer and row
 * builder of ulxLog. Both ways end in appendText, which fills in the target's identity. Rows and
 * closing lines are written under csProtectLog, and the destructor reports the target's end to
 * ulxLog.
 */
#include "kwxPBlog.h"

#include "ulxLog.h"

#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/version.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Set before any file work and not cleared here, so a target whose file could not be created
// counts too.
std::atomic<bool> g_bPBLogIsRunning{false};

constexpr int kToolkitLevelLimit = 20;

void writef(std::FILE* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
void writef(std::FILE* f, const char* format, ...)
{
    // Longer text is cut to 1023 bytes; plain strings go straight to kwxFWrite and have no such
    // limit.
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    kwxFWrite(f, buf);
}

} // namespace

bool kwxPBlog::isRunning() { return g_bPBLogIsRunning.load(std::memory_order_relaxed); }

kwxPBlog::kwxPBlog(const wxString& title, const wxString& path)
{
    g_bPBLogIsRunning.store(true, std::memory_order_relaxed);
    wxFileName name(path);
    name.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE |
                   wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT);
    m_path = name.GetFullPath();
    // fn_str() may return a temporary buffer, so the bytes are copied for the later fopen calls.
    m_pathBytes = m_path.fn_str().data();
    std::remove(m_pathBytes.c_str());

    if (!IsUlxLoggingEnabled())
        return;
    std::FILE* f = std::fopen(m_pathBytes.c_str(), "wb");
    if (f == nullptr)
        return;
    // wxLogLevel is unsigned, so -1 becomes its largest value and types such as 0x10000002 pass
    // the level test in emitLocked. This waits until the file is open, so a failed start leaves
    // the level alone.
    wxLog::SetLogLevel(static_cast<wxLogLevel>(-1));
    m_started = true;

    const std::string titleBytes = title.utf8_string();
    kwxFWrite(f, "<html>\n");
    kwxFWrite(f, "<head>\n");
    writef(f, "<title>%s session log</title>\n", titleBytes.c_str());
    kwxFWrite(f, "<style type=\"text/css\">");
    kwxFWrite(f, "td { font-family: sans-serif; font-size: 7pt }\n");
    kwxFWrite(f, "pre { font-family: sans-serif; font-size: 7pt }\n");
    kwxFWrite(f, ".small_white { font-family: sans-serif; font-size: 7pt; color: #ffffff }\n");
    kwxFWrite(f, ".small_black { font-family: sans-serif; font-size: 7pt; color: #000000 }\n");
    kwxFWrite(f, "</style>\n");
    kwxFWrite(f, "</head>\n");
    kwxFWrite(f, "<body>\n");

    writef(f, "Sizeof wxLongLong = %d<br>", static_cast<int>(sizeof(wxLongLong_t)));
    writef(f, "Sizeof wxLongLong_t = %d<br>", static_cast<int>(sizeof(wxLongLong_t)));
    writef(f, "wxLongLongFmtSpec in = %s<br>", wxString(wxLongLongFmtSpec).utf8_string().c_str());
    writef(f, "Sizeof long = %d<br>", static_cast<int>(sizeof(long)));
    writef(f, "Sizeof wxChar = %d<br>", static_cast<int>(sizeof(wxChar)));
    writef(f, "Sizeof wchar_t = %d<br>", static_cast<int>(sizeof(wchar_t)));
    kwxFWrite(f, wxIsPlatformLittleEndian() ? "Architecture is Little Endian.<br>" : "Architecture is Big Endian.<br>");
    writef(f, "Os is: %s<br>", wxGetOsDescription().utf8_string().c_str());
    int major = 0;
    int minor = 0;
    const wxOperatingSystemId os = wxGetOsVersion(&major, &minor);
    writef(f, "Platform is: #%d (%x.%x)<br>", static_cast<int>(os), major, minor);
    kwxFWrite(f, wxString(wxVERSION_STRING).utf8_string().c_str());
    kwxFWrite(f, "<br>");
    kwxFWrite(f, "Processor: ");
    kwxFWrite(f, logProcessorLevel());
    kwxFWrite(f, "<br>");
    kwxFWrite(f, "<br>");
    kwxFWrite(f, "<table border=\"1\" style=\"border-collapse: collapse\" cellpadding=\"0\" cellspacing=\"0\" "
                 "bordercolor=\"#111111\" width=\"1150\">");
    // This cell stays open for the whole session: each row is a complete table inside it.
    kwxFWrite(f, "<tr><td>");
    wxLog::SetVerbose(true);
    std::fclose(f);
}

kwxPBlog::~kwxPBlog()
{
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    // Only a file this target started gets the closing lines.
    if (m_started && IsUlxLoggingEnabled()) {
        if (std::FILE* f = std::fopen(m_pathBytes.c_str(), "ab")) {
            kwxFWrite(f, "</td></tr></table>");
            kwxFWrite(f, "<br>The log file was closed properly because this very line was written in the "
                         "destructor.<br><br>");
            kwxFWrite(f, "</body>\n");
            kwxFWrite(f, "</html>\n");
            std::fclose(f);
        }
    }
    // This comes after the closing lines because it may clear the flag tested above. A target that
    // never became the session is ignored there.
    ulxLogForgetTarget(this);
}

void kwxPBlog::appendText(const std::string& text)
{
    static constexpr char kMarker[] = "THIS_OF_PBLOG";
    std::string out = text;
    // The identity is the low 32 bits of this object's address, always 22 characters long.
    char identity[32];
    std::snprintf(identity, sizeof identity, "PBLog this: 0x%08x",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
    // The search resumes behind the inserted text: a marker at offset 100 is replaced and the next
    // search starts at 122.
    for (std::size_t pos = out.find(kMarker); pos != std::string::npos;
         pos = out.find(kMarker, pos + std::strlen(identity)))
        out.replace(pos, sizeof kMarker - 1, identity);

    std::FILE* f = std::fopen(m_pathBytes.c_str(), "ab");
    if (f == nullptr)
        return;
    kwxFWrite(f, out.c_str());
    std::fclose(f);
}

void kwxPBlog::appendRow(const char* row)
{
    if (row == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    appendText(row);
}

void kwxPBlog::DoLog(wxLogLevel level, const char* text, std::time_t)
{
    if (text == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(csProtectLog);
    // The toolkit's levels 1 to 7 fall below the limit; the log's own types, from 0x10000001 up,
    // lie above it.
    if (level >= kToolkitLevelLimit) {
        appendText(text);
        return;
    }
    // The row builder reads its text from this shared buffer and answers a pointer to another one,
    // so the lock is held until the row is written.
    std::snprintf(ulxLogMessageBuffer(), ULX_LOG_MESSAGE_BYTES, "%s", text);
    const char* row = ulxLogAllFieldFormat("Unknown", 0, static_cast<unsigned>(level));
    if (row != nullptr)
        appendText(row);
}

void kwxPBlog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    DoLog(level, msg.utf8_string().c_str(), info.timestamp);
}
