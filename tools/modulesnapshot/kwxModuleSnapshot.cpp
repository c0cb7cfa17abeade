/*
 * Writes the documentation files of one module type from its live panel. The engine's snapshot run
 * reaches snapshotPanel through the installed hook; that sets the panel up and hands it to
 * kwxSaveModuleSnapshot, which composes the picture, copies the logo, fills in the page stub and
 * expands two source templates. The steps are independent, so a picture or logo that fails does
 * not stop the text files. Panels and wx events are involved, so it belongs on the GUI thread.
 */
#include "kwxModuleSnapshot.h"

#include "II_miscCoreAccess.h"
#include "chooseModuleDialog.h"
#include "kwxAtomicWrite.h"
#include "kwxControl.h"
#include "kwxDirectories.h"
#include "kwxModulePanel.h"
#include "kwxModulePanelBridge.h"
#include "ulxLog.h"

#include <string>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/image.h>
#include <wx/utils.h>

namespace {

// Template whose <MODULENAME> and <CATNAME> marks are replaced by kwxSaveModuleSnapshot. The
// escaped backslash after the macro's first line becomes a line continuation in the generated
// source.
const char* const kRegisterSource =
    "// Registers the module type <MODULENAME> with the engine's stock.\n"
    "#include \"wx/wxprec.h\"\n"
    "\n"
    "#define kwxcGenericNative_DECLARE_ONLY\n"
    "#include \"kwxAudioPlugin/kwxcGenericNative.h\"\n"
    "#include \"<MODULENAME>.h\"\n"
    "\n"
    "#define REGISTER_CORE(sname, name, category) \\\n"
    "    list.push_back(MODULE_CORE_INFO(sname, category, THE_MODULE_ALLOCATORS(name)))\n"
    "\n"
    "void <MODULENAME>_register(std::vector<MODULE_CORE_INFO>& list)\n"
    "{\n"
    "    REGISTER_CORE(\"<MODULENAME>\", <MODULENAME>, <CATNAME>);\n"
    "}\n";

const char* const kRegisterHeader =
    "#ifndef __<MODULENAME>_register_H_\n"
    "#define __<MODULENAME>_register_H_\n"
    "\n"
    "#include \"kwxAudioPlugin/kwxcModuleCore.h\"\n"
    "\n"
    "void <MODULENAME>_register(std::vector<MODULE_CORE_INFO>& list);\n"
    "\n"
    "#endif\n";

bool writeText(const wxString& path, const wxString& text)
{
    // The buffer has to live in a local because data() points into it. Its length counts UTF-8
    // bytes, which can be more than the characters in text.
    const wxScopedCharBuffer bytes = text.utf8_str();
    return kwxAtomicWrite(path, bytes.data(), bytes.length());
}

} // namespace

// Backslashes and double quotes of a value inside a double-quoted literal.
wxString kwxEscapeForQuotedLiteral(const wxString& text)
{
    // One pass over the input, so a backslash added here is never escaped again: a"b becomes a\"b,
    // and a\b becomes a\\b.
    wxString out;
    for (wxUniChar c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

void kwxSaveModuleSnapshot(kwxModulePanel& panel, int category)
{
    II_miscCoreAccess* core = panel.getCore();
    if (!panel.isSetUp() || core == nullptr)
        return;
    // Pending events run before and after the repaint request, so the panel and its controls can
    // settle before their bitmaps are read below.
    wxYieldIfNeeded();
    panel.Refresh(true);
    wxYieldIfNeeded();
    panel.Update();
    wxYieldIfNeeded();

    wxString base = g_sharedDirectory;
    kwxShaveOffToSlash(base);
    const wxString docs = base + "/docs/skins";
    if (!wxFileName::DirExists(docs))
        return;
    const wxString registers = base + "/docs/registerfiles";
    const wxString module = wxString::FromUTF8(core->getName());
    // This file name becomes the tail of both picture names, full_ and logo_, and the stub refers
    // to the same two names.
    const wxString background = panel.OnGetBackgroundBitmap();
    const kwxBitmap* picture = panel.getBackground();

    // The picture: the panel's background with its controls' faces over it.
    if (picture != nullptr && picture->Ok() && !background.empty()) {
        // Composed from the panel's own bitmaps, not grabbed from the screen. Controls are laid on
        // in child order at their panel positions; hidden ones and those whose composeNow fails
        // are left out.
        kwxBitmap shot(picture->GetWidth(), picture->GetHeight());
        shot.fastBlit(picture, 0, 0, shot.GetWidth(), shot.GetHeight(), 0, 0);
        for (wxWindow* child : panel.GetChildren()) {
            auto* control = dynamic_cast<kwxControl*>(child);
            if (control != nullptr && control->IsShown() && control->composeNow())
                shot.normal(control->getCanvas(), control->GetPosition().x, control->GetPosition().y, 1.0f);
        }
        wxImage image = shot.cloneToImage();
        // Matters when the background's extension selects JPEG, since SaveFile picks the format
        // from the file name.
        image.SetOption("quality", 99);
        wxLogNull quiet; // a folder that cannot be written fails alone
        image.SaveFile(docs + "/full_" + background);
    }
    {
        // Silences wx logging until the closing brace, so a module without a logo file passes
        // quietly. The final true lets a repeated run replace the old copy.
        wxLogNull quiet;
        wxCopyFile(g_resourceDirectory + "/skins/" + module + "_logo.jpg", docs + "/logo_" + background, true);
    }

    // These defaults stand when the .ini file cannot be read or lacks the key.
    wxString name = "Cool!";
    wxString description = "No description available";
    wxString text;
    if (kwxReadModuleDescriptionText(g_resourceDirectory + "/skins/" + module + ".ini", text)) {
        wxString value;
        if (kwxModuleDescriptionValue(text, "Module name", value))
            name = value;
        if (kwxModuleDescriptionValue(text, "Description", value))
            description = value;
    }
    // Each text passes through the escaping because it lands between double quotes; a quote in a
    // description would otherwise end the PHP string early.
    const wxString stub = wxString::Format(
        "<?PHP\n$module_title = \"%s\";\n$module_desc = \"%s\";\n$module_small_image = \"%s\";\n"
        "$module_large_image = \"%s\";\n$module_category = %d;\n$module_internal_name = \"%s\"\n?>",
        kwxEscapeForQuotedLiteral(name), kwxEscapeForQuotedLiteral(description),
        kwxEscapeForQuotedLiteral("logo_" + background), kwxEscapeForQuotedLiteral("full_" + background), category,
        kwxEscapeForQuotedLiteral(module));
    if (!writeText(wxString::Format("%s/module_%d_%s.php", docs, category, module), stub))
        KWX_LOG(ULX_LOG_WARNING, "Could not write the page stub of %s", static_cast<const char*>(module.utf8_str()));

    wxString source = kRegisterSource;
    source.Replace("<MODULENAME>", module);
    // Uses the core's own category, whereas the stub and its file name use the category argument,
    // the module's number in the stock.
    source.Replace("<CATNAME>", wxString::Format("%d", core->getCategory()));
    wxString header = kRegisterHeader;
    header.Replace("<MODULENAME>", module);
    writeText(registers + "/" + module + "_register.cpp", source);
    writeText(registers + "/" + module + "_register.h", header);
}

namespace {

void snapshotPanel(kwxModulePanel* panel, int category)
{
    if (panel == nullptr)
        return;
    // Must come first: kwxSaveModuleSnapshot returns at once for a panel that is not set up.
    panel->setUpPanel();
    kwxSaveModuleSnapshot(*panel, category);
}

} // namespace

void kwxInstallSnapshotHook()
{
    // Reads the current hooks, changes one and stores them back, so hooks installed by others
    // survive.
    kwxModulePanelHooks hooks = kwxGetModulePanelHooks();
    hooks.snapshotPanel = &snapshotPanel;
    kwxSetModulePanelHooks(hooks);
}
