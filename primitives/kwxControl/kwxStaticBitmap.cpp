/*
 * Loads one picture into a bitmap the control owns and draws it at the canvas origin through hooks
 * overridden from the base class. setBitmapFile records the path and asks the base for a load;
 * OnLoadBitmaps makes the picture and takes the face size from it, OnApplyHSLOnBitmaps recolours
 * that picture, and OnDoComposeBitmap lays it on the canvas with the current opacity. The XML
 * handler at the end builds such a control from a resource node.
 */
#include "kwxStaticBitmap.h"

#include "kwxDirectories.h"

#include <wx/filename.h>

wxIMPLEMENT_DYNAMIC_CLASS(kwxStaticBitmap, kwxControl);

kwxStaticBitmap::kwxStaticBitmap()
{
    reset();
}

kwxStaticBitmap::kwxStaticBitmap(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxValidator& validator, const wxString& name)
    : kwxControl(parent, id, pos, size, style | wxBORDER_NONE, validator, name)
{
    reset();
}

kwxStaticBitmap::~kwxStaticBitmap()
{
    deleteBitmap();
}

bool kwxStaticBitmap::setBitmapFile(const wxString& file)
{
    sBitmapPath = file;
    iType = 1;
    loadBitmaps();
    return true;
}

void kwxStaticBitmap::deleteBitmap()
{
    // Clearing the pointer lets OnLoadBitmaps load again and keeps the destructor from freeing the
    // same picture twice.
    delete pBitmap;
    pBitmap = nullptr;
}

bool kwxStaticBitmap::OnLoadBitmaps()
{
    // A held picture blocks the load, so a changed path has no effect here until deleteBitmap has
    // emptied the pointer.
    if (pBitmap != nullptr)
        return false;
    const wxString path = g_resourceDirectory + "/" + sBitmapPath;
    if (wxFileName::FileExists(path))
        pBitmap = new kwxBitmap(path, wxBITMAP_TYPE_ANY);
    // A missing picture is a 1 x 1 face, without a word.
    if (pBitmap == nullptr)
        pBitmap = new kwxBitmap(1, 1);
    iBitmapWidth = pBitmap->GetWidth();
    iBitmapHeight = pBitmap->GetHeight();
    bDirty = true;
    return true;
}

bool kwxStaticBitmap::OnUnloadBitmaps()
{
    deleteBitmap();
    return true;
}

void kwxStaticBitmap::OnApplyHSLOnBitmaps()
{
    if (pBitmap != nullptr)
        pBitmap->modulateHSL(fHue, fSaturation, fLuminance, 1.0f);
}

bool kwxStaticBitmap::OnDoComposeBitmap()
{
    pCanvas->normal(pBitmap, 0, 0, fOpacity);
    return true;
}

// ---- skin handler -------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxStaticBitmapXmlHandler, wxXmlResourceHandler);

kwxStaticBitmapXmlHandler::kwxStaticBitmapXmlHandler()
{
    AddWindowStyles();
}

bool kwxStaticBitmapXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxStaticBitmap");
}

wxObject* kwxStaticBitmapXmlHandler::DoCreateResource()
{
    // The macro takes the instance handed to the handler or default-constructs one, so no native
    // window exists until the Create call below.
    XRC_MAKE_INSTANCE(bitmap, kwxStaticBitmap)
    bitmap->SetBackgroundStyle(wxBG_STYLE_PAINT);
    bitmap->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0),
                              wxDefaultValidator, wxControlNameStr);
    if (HasParam("kwxToolTip"))
        bitmap->setToolTip(GetText("kwxToolTip"), false);
    if (HasParam("BitmapFile"))
        // Raw: the text reader would turn underscores of file names into mnemonics.
        bitmap->setBitmapFile(GetParamValue("BitmapFile").Strip(wxString::both));
    if (HasParam("HSL_MODIFIERS"))
        bitmap->setHSLModifiers(GetText("HSL_MODIFIERS"));
    SetupWindow(bitmap);
    return bitmap;
}
