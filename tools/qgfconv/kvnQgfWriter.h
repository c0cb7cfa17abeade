#pragma once
// Writes ".qgf" skin images: the picture as a PNG with its colours scrambled
// per pixel and its signature letters replaced (format in kwxQgf.h). The
// system itself only reads them.
#include <wx/image.h>
#include <wx/string.h>

#include <vector>

// The ".qgf" bytes of an image (alpha kept when it has one). False for an
// invalid image or when the PNG encoder fails.
bool kvnQgfEncode(const wxImage& image, std::vector<unsigned char>& out);

// Encodes and writes atomically; false (old file untouched) on any failure.
bool kvnWriteQgf(const wxImage& image, const wxString& path);

// Converts an image file the toolkit reads (PNG, JPEG, ...) into a ".qgf" file.
bool kvnConvertToQgf(const wxString& input, const wxString& output);
