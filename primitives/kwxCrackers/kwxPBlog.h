#pragma once
// The HTML session log "Session.htm": a wx log target, so the toolkit's own
// messages land in the same file as the system's records. The file is opened
// and closed for every row, so it is complete up to the last row even when the
// process dies; only a proper shutdown writes the closing line.
#include <wx/log.h>
#include <wx/string.h>

#include <ctime>
#include <string>

class kwxPBlog : public wxLog
{
public:
    // Deletes any file at path and, while logging is on, writes the page head
    // and raises the toolkit's log level so that the system's records pass.
    kwxPBlog(const wxString& title, const wxString& path);
    ~kwxPBlog() override;

    // A level below 20 is a toolkit message: it gets a row of its own (source
    // "Unknown", line 0). Higher levels carry a finished row.
    void DoLog(wxLogLevel level, const char* text, std::time_t t);

    // Appends a finished row (from ulxLogAllFields).
    void appendRow(const char* row);

    const wxString& getPath() const { return m_path; }
    // Whether the head was written (logging was on and the file could be created).
    bool isStarted() const { return m_started; }

    // True once any session log target was constructed in this process.
    static bool isRunning();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    void appendText(const std::string& text);

    wxString m_path;
    std::string m_pathBytes; // the path as the C library wants it
    bool m_started = false;
};

// The session control's side of a target's end (ulxLog.cpp): a destroyed
// target, also one the toolkit destroys at exit, no longer counts as the session.
void ulxLogForgetTarget(const kwxPBlog* target);
