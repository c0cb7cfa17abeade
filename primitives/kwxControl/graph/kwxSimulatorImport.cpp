/*
 * Reads a simulator's text export whole into memory, splits it into lines and turns each unbroken
 * run of data lines into one curve owned by the caller's vector. The import loop carries two
 * things from line to line: the curve being filled, null between runs, and the name the next curve
 * will take. Numbers go through one C-locale reader, so a decimal point means the same whatever
 * locale the process runs in.
 */
#include "kwxSimulatorImport.h"

#include "kwxRegularFile.h"

#include <wx/file.h>
#include <wx/filename.h>

#include <clocale>
#include <cstdlib>
#include <iterator>
#include <locale.h>
#include <string>

namespace {

constexpr std::streamoff kMaxImportBytes = 256LL * 1024 * 1024;

locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Lines as a text-file reader splits them: at "\n", "\r\n" or a lone "\r".
std::vector<std::string> splitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // A last line without a terminator still counts, while a final terminator adds no empty line:
    // "a\r\nb" and "a\nb\n" both give two lines. Empty lines in between are kept, because they end
    // a curve.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// UTF-8 when the bytes are UTF-8, Latin-1 otherwise.
wxString textOf(const std::string& bytes)
{
    wxString s = wxString::FromUTF8(bytes.data(), bytes.size());
    // FromUTF8 answers an empty string for invalid bytes; Latin-1 then maps every byte to a
    // character.
    if (s.empty() && !bytes.empty())
        s = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return s;
}

std::string trimBlanks(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

} // namespace

double kwxReadLeadingNumber(const char* text)
{
    return strtod_l(text, nullptr, cLocale());
}

void IMPORTED_OVERLAY::append(double frequency, double value)
{
    if (count >= frequencies.size || count >= values.size) {
        // Doubling, 2000 then 4000 then 8000, keeps enlargements rare in a long run.
        const int places = frequencies.size < 2000 ? 2000 : frequencies.size * 2;
        frequencies.enlarge(places);
        values.enlarge(places);
    }
    frequencies.data[count] = frequency;
    values.data[count] = value;
    ++count;
}

int kwxImportSimulatorText(const wxString& path, std::vector<std::unique_ptr<IMPORTED_OVERLAY>>& curves)
{
    const int fd = kwxOpenRegularFile(path);
    if (fd < 0)
        return 0;
    // wxFile takes the descriptor over and closes it on each return below.
    wxFile in(fd);
    // The whole file is held in memory, and a point costs more than the two
    // bytes of its shortest line: anything this large is no simulator export.
    const wxFileOffset length = in.Length();
    if (length < 0 || length > kMaxImportBytes)
        return 0;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (length > 0 && in.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return 0;

    const wxString baseName = wxFileName(path).GetName();
    wxString currentName = baseName;
    IMPORTED_OVERLAY* current = nullptr;
    int added = 0;
    static const std::string kStep = "Step Information: ";
    static const std::string kRun = "(Run: ";
    for (const std::string& line : splitLines(bytes)) {
        const double x = kwxReadLeadingNumber(line.c_str());
        if (x != 0.0) { // a reading that is not a number counts as not 0
            if (current == nullptr) {
                auto curve = std::make_unique<IMPORTED_OVERLAY>();
                curve->name = currentName;
                curve->frequencies.reset(2000);
                curve->values.reset(2000);
                // The raw pointer outlives the move: ownership passes to the vector, the object's
                // address stays. Creating the curve at its first point means a heading alone adds
                // none.
                current = curve.get();
                curves.push_back(std::move(curve));
                ++added;
            }
            // "1e3 (-3.01e0dB, -45)" gives the slice "-3.01e0", so -3.01 is stored at 1000 Hz.
            std::size_t start = line.find('(');
            start = start == std::string::npos ? 0 : start + 1;
            std::size_t end = line.find('d', start);
            if (end == std::string::npos)
                end = line.size();
            const std::string number = line.substr(start, end - start);
            current->append(x, kwxReadLeadingNumber(number.c_str()));
        } else {
            if (line.compare(0, kStep.size(), kStep) == 0) {
                // Searching from behind the prefix keeps run at or past kStep.size(), so the
                // length below cannot underflow. In "amp.txt", "Step Information: R=1k (Run: 1/3)"
                // gives the name "amp (R=1k)".
                const std::size_t run = line.find(kRun, kStep.size());
                if (run != std::string::npos) {
                    const std::string step = trimBlanks(line.substr(kStep.size(), run - kStep.size()));
                    currentName = baseName + " (" + textOf(step) + ")";
                }
            }
            current = nullptr;
        }
    }
    return added;
}
