#pragma once
// kwxBitmap: the 32-bit software raster on which the control library draws.
//
// Pixel storage (binding for every operation below):
//   - 4 bytes per pixel in the order alpha, red, green, blue;
//   - straight alpha (colour bytes hold the full colour whatever the alpha);
//   - rows top to bottom, row stride = width x 4 bytes, first pixel 32-byte
//     aligned; a new raster is all zero (transparent black).
// The raster owns its pixels; it becomes a toolkit image only to be shown
// (cloneToImage) or drawn on by the toolkit (kwxMemoryDC), so every pixel
// operation works and is tested without a display.
//
// States: Ok() says whether the storage exists. A raster whose creation or
// loading failed is 0 x 0 and not Ok(); a default-constructed raster is Ok()
// (it holds one hidden pixel) but 0 x 0 as well. Every operation bounded by
// GetWidth() x GetHeight() is safe on either and touches nothing.
//
// Arithmetic: single precision on channel values 0..255 (or byte / 255);
// every result byte is truncated toward zero and limited to 0..255, never
// rounded to nearest. Operations that take a source answer false and change
// nothing when the source is null, a raster is not Ok(), a raw interface is
// missing or the operation's size rule does not hold.
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

class wxDC;

// What the raw interface holds: the first pixel and the geometry. Pixel (x, y)
// starts at pixels + y * stride + 4 * x. pixels is null for a failed raster.
struct kwxRawInterface
{
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Largest raster made in memory, in pixels (font strips, composed faces).
constexpr long long KWX_BITMAP_MAX_PIXELS = 64LL * 1024 * 1024;
// Largest image file accepted for decoding: what a skin can use, not what a
// decoder can represent. A face is at most a few screens wide (8,192 pixels
// at a panel's 128-pixel height; the rack's panels are 750 pixels wide) and a
// film strip a hundred-odd frames long; the product's own skin peaks at
// 1200 x 600 pixels and 66 x 4224. A header claiming more is refused before
// anything is decoded, so that any image accepted decodes in a few tens of
// milliseconds and megabytes: a few kilobytes of PNG or JPEG can claim a
// raster that would take seconds and most of a gigabyte. The side also stays
// far below the 32,767 pixels an X pixmap can have. A PNG's image data may
// inflate to no more than the largest raster takes in 8-bit RGBA (deep
// colour holds fewer pixels).
constexpr int KWX_BITMAP_MAX_SIDE = 8192;
constexpr long long KWX_IMAGE_MAX_PIXELS = 1024LL * 1024;

class kwxBitmap
{
public:
    // ---- construction -------------------------------------------------------
    // Ok(), 0 x 0 (one hidden pixel), raw interface set up.
    kwxBitmap();
    // width x height zeroed pixels; on a bad size (<= 0, more than
    // KWX_BITMAP_MAX_PIXELS) or no memory: 0 x 0, not Ok(), error
    // "Could not create bitmap with size %d x %d".
    kwxBitmap(int width, int height);
    // A copy of the source's pixels (source must not be null). The text fields
    // are not copied.
    explicit kwxBitmap(const kwxBitmap* source);
    explicit kwxBitmap(const std::shared_ptr<kwxBitmap>& source);
    // From a toolkit image, see createFromImage.
    explicit kwxBitmap(const wxImage& image);
    // Loads a file: PNG or JPEG (told by its signature, whatever its name; no
    // other kind reaches a decoder), or a ".qgf" skin image (chosen by the
    // extension, compared without case). A missing, damaged, oversized or
    // other kind of file gives 0 x 0 and the verbose line
    // "Image %s:  Failed loading."; success logs "Image %s: %d x %d pixels. Loaded ok."
    kwxBitmap(const wxString& path, wxBitmapType type);
    // Decodes from a stream; logs "Image stream: %d x %d pixels. Loaded ok." or
    // "Image stream:  Failed loading.".
    kwxBitmap(wxInputStream& stream, wxBitmapType type);
    virtual ~kwxBitmap();

    // Copies are explicit (the pointer constructor, newCopy); moves hand the
    // pixels over and leave the source 0 x 0, not Ok().
    kwxBitmap(const kwxBitmap&) = delete;
    kwxBitmap& operator=(const kwxBitmap&) = delete;
    kwxBitmap(kwxBitmap&& other) noexcept;
    kwxBitmap& operator=(kwxBitmap&& other) noexcept;

    // ---- state and storage --------------------------------------------------
    bool Ok() const { return m_storage != nullptr; }
    bool IsOk() const { return Ok(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    wxSize GetSize() const { return wxSize(m_width, m_height); }
    int GetDepth() const { return 32; }
    void SetDepth(int) {}

    // Binds the raw interface to the storage once; then sets the text fields to
    // their defaults. Does nothing (text fields kept) when already set up.
    void setupRawInterfaceIfNeeded();
    bool isInterfaceGood() const { return m_hasRaw; }
    // Forgets the raw interface; pixel operations then do nothing until
    // setupRawInterfaceIfNeeded is called again. The pixels stay owned here.
    kwxBitmap& zeroRawInterface();
    // The raw interface, or null when it is not set up.
    const kwxRawInterface* getRawInterface() const { return m_hasRaw ? &m_raw : nullptr; }
    // First pixel and stride through the raw interface (null / 0 without one).
    unsigned char* rawPixels() const { return m_hasRaw ? m_raw.pixels : nullptr; }
    int rawStride() const { return m_hasRaw ? m_raw.stride : 0; }

    // Replaces the pixels by the image's: red, green, blue to bytes 1..3; alpha
    // from the image's alpha channel, else 0 where the pixel equals the mask
    // colour, else 255. An invalid image gives 0 x 0 (not Ok()).
    void createFromImage(const wxImage& image);
    // Replaces the storage by width x height zeroed pixels (raw interface set
    // up); a bad size gives 0 x 0 and the error "Could not create bitmap with
    // size %d x %d".
    void create(int width, int height);
    // Copies all four bytes of every pixel from a source of the same size.
    bool copyDirect(const kwxBitmap* source);
    bool copyDirectReference(const kwxBitmap& source);
    // A new raster of the source's size holding its pixels.
    static std::unique_ptr<kwxBitmap> newCopy(const kwxBitmap* source);
    // A toolkit image of the same size with an alpha channel, straight alpha on
    // both sides. A 0 x 0 raster gives an invalid image.
    wxImage cloneToImage();

    // Public text settings used by the bitmap text operations.
    wxColour textColour;
    int textSize = 11;
    bool textBold = false;

    // ---- drawing primitives (colour bytes only unless said otherwise) -------
    // count - 1 anti-aliased segments through the points shifted by the offset;
    // fewer than 2 points: warning "Need more than 1 point to draw a line. Duh.".
    void DrawLines(int count, const wxRealPoint* points, const wxColour& colour, float strength, int offsetX, int offsetY);
    // Anti-aliased line sampled once per unit of length, each sample spread
    // bilinearly over four pixels; only samples strictly inside are drawn. A
    // non-finite end draws nothing; a very long line is clipped to the raster.
    void drawLine(float x0, float y0, float x1, float y1, const wxColour& colour, float strength);
    // The colour on the whole border (first/last row, first/last column).
    void drawFrame(const wxColour& colour);
    // Box (x1, y1)..(x2, y2) exclusive, limited to the raster and the clip
    // window (a clip value of -1 leaves that side open).
    void fillBox(const wxColour& colour, int x1, int y1, int x2, int y2,
                 int clipLeft, int clipTop, int clipRight, int clipBottom);
    // Outline: top row y and bottom row y + h - 2 over columns x..x + w - 2,
    // left column x and right column x + w - 1 over rows y..y + h - 2.
    void drawRectangle(const wxRect& rect, const wxColour& colour);
    // Etched outline: top and left darkened, bottom and right brightened by
    // up to amount, with gradients along the sides.
    void DrawEtchedRectangle(const wxRect& rect, int amount);
    // Etched outline in shades of the colour (+64 light top/left, -64 dark
    // bottom/right, exchanged by swap).
    void DrawEtchedRectangle(const wxRect& rect, const wxColour& colour, bool swap);
    // A light/dark one-pixel frame drawn with toolkit pens into a DC.
    static void drawEtchedFrame(wxDC* dc, const wxRect& rect, bool swap, const wxColour& colour);
    // The colour everywhere, alpha fading from 255 at (0, 0) to 0 at the
    // distance of the smaller side.
    void fillAsHighlight(const wxColour& colour);
    // Vertical bar in column x from a to b with soft ends, or gradient tails
    // reaching to c and d.
    void drawVerticalLine(const wxColour& colour, int x, float a, float b, float c, float d);
    // Moves every row dx pixels left (dx > 0) or right (dx < 0); uncovered
    // columns keep their pixels.
    void scrollX(int dx);
    // The colour at (x, y) (alpha kept); outside the raster ignored.
    void setPixel(int x, int y, const wxColour& colour);
    // Unchecked accessors: the caller guarantees (x, y) inside and a raw interface.
    void setPixel(int x, int y, unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
    void getPixel(int x, int y, unsigned char& red, unsigned char& green, unsigned char& blue, unsigned char& alpha) const;
    void overlayPixel(int x, int y, const wxColour& colour, float amount);
    // radius <= 1: the pixel (unchecked); radius >= 2: weighted average over the
    // square (centre 1, others 0.125). Without raw interface: magenta.
    wxColour getPixel(int x, int y, int radius) const;

    // ---- colour model and colour operations ---------------------------------
    // Hexcone model with lightness l = max / (1 + s); pure red has h = 1.
    static void rgb_to_hsl(const wxColour& colour, float* h, float* s, float* l);
    // Hue wrapped into 0..1 (a non-finite hue gives black), s and l clamped.
    static wxColour hsl_to_rgb(float h, float s, float l, float brightness);
    static wxColour modulateHue(const wxColour& colour, float shift);
    static wxColour modulateSat(const wxColour& colour, float shift);
    static wxColour modulateLum(const wxColour& colour, float shift);
    // a x f + b x (1 - f) per channel.
    static wxColour getBlendedColor(const wxColour& a, const wxColour& b, float f);
    // a + b x f per channel.
    static wxColour getAddedColor(const wxColour& a, const wxColour& b, float f);

    void modulateHSL(float hueShift, float satShift, float lumShift, float brightness);
    void desaturate(float amount);
    void multiply(float red, float green, float blue, float alpha);
    // 255 - value on the colour bytes; false only without raw interface.
    bool invert();
    // Bevel: light amount on top/left, dark amount on bottom/right, fading over
    // depth rings. The last two factors play no part.
    void buttonize(int depth, float light, float dark, float unused1 = 0, float unused2 = 0);
    // Flattens onto the opaque background colour; alpha becomes 255.
    void solidifyBackgroundAlpha(const wxColour& background);
    void setAlpha(float factor);
    void opacity(float factor);
    void zeroAndTransparent();
    void set(const wxColour& colour, bool opaque);
    // Opaque fill of columns x..x + w - 2 and rows y..y + h - 2, limited to the raster.
    void set(const wxColour& colour, const wxRect& rect);
    // Anti-aliased point; ignored unless 0 <= x < width - 1 and 0 <= y < height - 1.
    void pixelSet(float x, float y, float red, float green, float blue, float weight);
    bool debug_peek() const { return Ok(); }

    // ---- bitmap text (font strips; needs the GUI library kwx_bitmap_gui) -------
    // Draws the string with its top-left corner at (x, y) from the font strip
    // for (textSize, textBold) in textColour; amount scales the coverage.
    // Characters are looked up by code 0..255 (others draw as '?').
    void DrawText(const wxString& text, int x, int y, float amount = 1.0f);
    // Sum of the glyph widths; height = textSize. Creates the strip if needed.
    void GetTextExtent(const wxString& text, int* width, int* height);

    // ---- glyph blend, tinted fill and the transfer characteristic -------------
    // Composes the source rectangle tinted by colour: z = Qa / 255 * amount,
    // colour clamp(trunc((Q + K) z + D (1 - z))), alpha the union of both
    // alphas (amount does not enter it).
    bool normal(const kwxBitmap* source, const wxColour& colour, int x, int y, int w, int h, int sx, int sy, float amount);
    // Blends the colour into columns x0..x1 - 1, rows y0..y1 - 1 (clipped);
    // alpha becomes 255.
    void set(const wxColour& colour, int x0, int y0, int x1, int y1, float amount);
    // Black-on-white rendering to a mask: alpha 255 - trunc((r + g + b) / 3), colour 0.
    void fixupFontAlpha();
    // Adds a same-sized characteristic: P + (T - 127) * Ta / 255 per channel.
    void transferChar(const kwxBitmap* characteristic);
    // Turns this raster into a characteristic: (P - mean) * contrast + 127 per
    // channel. The saturation factor does not change the result.
    void composeTransferChar(float saturation, float contrast);

    // ---- compositing ----------------------------------------------------------
    // Region rule shared by the rectangle forms: destination (x, y), size (w, h),
    // source origin (sx, sy); clipped at the destination, a negative source
    // origin counts as 0, the size is limited to what the source holds.
    // Colour store(S * a + D * (1 - a)) with a = As * opacity; alpha the union
    // 255 * (1 - (1 - As)(1 - Ad)).
    bool normal(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity);
    bool normal(const kwxBitmap* src, int x, int y, float opacity);
    bool normal(const std::shared_ptr<kwxBitmap>& src, int x, int y, float opacity);
    bool normal2(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity);
    // The opacity enters twice in the colour and once in the alpha.
    bool normal4(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity);
    bool normal4(const kwxBitmap* src, int x, int y, float opacity);
    // Colour store(D + S * (As * opacity)); alpha as normal.
    bool add(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity);
    bool add(const kwxBitmap* src, int x, int y, float opacity);
    bool add2(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity);
    // Colour store(D + (S * opacity) * As); source no larger than this raster.
    bool overlay(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float opacity);
    bool overlay(const kwxBitmap* src, int x, int y, float opacity);
    // Plain copies of all four bytes. With a source origin the rectangle is
    // copied only when it lies wholly inside the source.
    bool fastBlit2(const kwxBitmap* src, int x, int y, int w, int h);
    bool fastBlit2(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy);
    // Source no larger than this raster.
    bool fastBlit(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy);
    // Crossfade of the colour by mix; the alpha byte comes from the source.
    bool fastBlit(const kwxBitmap* src, int x, int y, int w, int h, int sx, int sy, float mix);
    // The mix src * mix + src2 * (1 - mix) blended as normal / add; src no
    // larger than this raster, src2 exactly src's size; w or h of -1 stands for
    // this raster's size (normal only).
    bool normal(const kwxBitmap* src, const kwxBitmap* src2, float mix, int x, int y, int w, int h, int sx, int sy, float opacity);
    bool add(const kwxBitmap* src, const kwxBitmap* src2, float mix, int x, int y, int w, int h, int sx, int sy, float opacity);
    // As the mixed normal, src2 read at its own origin (tx, ty); the two sources
    // the same size, no size rule against this raster.
    bool normal3(const kwxBitmap* src, const kwxBitmap* src2, float mix, int x, int y, int w, int h,
                 int sx, int sy, int tx, int ty, float opacity);
    // Colour store(D + (O - 127) * 2); alpha copied from the other raster.
    bool useOtherTransparencyAndBrightness(const kwxBitmap* other, int x, int y);
    // Does nothing and answers true.
    bool stretch(int x, int y, int w, int h, const kwxBitmap* src, int sx, int sy, int sw, int sh, float opacity);

    // ---- scaling, replication and rotation -----------------------------------
    // 2 x 2 box average of all four bytes (integer sums >> 2); W = SW/2, H = SH/2.
    bool replicateFromLarger(const kwxBitmap* src);
    bool replicateFromLarger(const std::shared_ptr<kwxBitmap>& src);
    // 2 x 2 reduction keeping the colour of the most opaque pixels.
    bool replicateFromLarger2(const kwxBitmap* src);
    // Pixel doubling; W = 2 SW, H = 2 SH.
    bool replicateFromSmaller(const kwxBitmap* src);
    bool replicateFromSmaller(const std::shared_ptr<kwxBitmap>& src);
    // size x size box blur of all four bytes; same size; size <= 0 does nothing.
    bool replicateBlured(const kwxBitmap* src, int size);
    // Nearest-pixel scaling (scale <= 0 fits the whole source).
    bool copyScaleInexact(const kwxBitmap* src, float scale);
    // The same with a quarter turn counter-clockwise.
    bool copyScaleInexact90ccw(const kwxBitmap* src, float scale);
    // Box-filtered scaling of the colour; the result is opaque.
    bool copyScaleBox(const kwxBitmap* src, float unused = 0);
    // Divides the colour by the alpha (alpha 0 keeps the colour); false only
    // for a raster that is not Ok().
    bool unpremultiplyAlpha();
    // Bilinear rotation (radians, positive turns clockwise on screen) of a
    // source at twice this raster's size, composited over this raster. The
    // alpha bytes of this raster never change.
    bool BlitRotated(const kwxBitmap* src, float angle, float unused = 0);
    // With a fixed overlay laid over the rotated picture (overlay at least this size).
    bool BlitRotatedOverlay(const kwxBitmap* src, const kwxBitmap* overlay, float angle, float opacity);
    // And a background that turns with the source, offset by a sixteenth of the
    // width; a null background is BlitRotatedOverlay.
    bool BlitRotatedOverlayBackground(const kwxBitmap* src, const kwxBitmap* overlay, const kwxBitmap* background,
                                      float angle, float opacity);
    bool BlitRotatedOverlayBackground(const std::shared_ptr<kwxBitmap>& src, const std::shared_ptr<kwxBitmap>& overlay,
                                      const std::shared_ptr<kwxBitmap>& background, float angle, float opacity);

    // Pixel address through the raw interface (no checks).
    unsigned char* at(int x, int y) const { return m_raw.pixels + static_cast<std::ptrdiff_t>(y) * m_raw.stride + 4 * x; }

private:
    // Replaces the storage by w x h zeroed pixels; false (storage gone, 0 x 0)
    // on a bad size or no memory. Without zeroed, only the padding past the
    // last pixel is zeroed: for a caller that writes every pixel.
    bool allocate(int w, int h, bool zeroed = true);
    void release();
    // The decoded-pictures entry the pixels came from or went to (0: none).
    std::uint64_t loadFromStream(wxInputStream& stream, wxBitmapType type, bool qgf);
    // Guards of the operations with a source: both Ok() with raw interfaces.
    bool usable() const { return Ok() && m_hasRaw && m_raw.pixels != nullptr; }

    int m_width = 0;
    int m_height = 0;
    unsigned char* m_storage = nullptr; // owned, 32-byte aligned, zeroed on creation
    kwxRawInterface m_raw;
    bool m_hasRaw = false;
};

// The process-wide shared cache of skin images, keyed by the path compared
// without case. Each successful load is one reference; the bitmap belongs to
// the cache and is deleted at the last unload. A path that does not load gives
// null (error "Loading of shared bitmap failed"); unloading a bitmap the cache
// does not hold logs "Unknown shared bitmap" and changes nothing.
// A path that failed is remembered too (with the size, time and identity of
// its file), so further users of a broken or missing image do not read and
// decode it again; a changed file is tried anew.
kwxBitmap* kwxLoadBitmap(const wxString& path);
void kwxUnloadBitmap(kwxBitmap* bitmap);
// Users of a cached bitmap (0 when the cache does not hold it).
int kwxSharedBitmapUsers(const kwxBitmap* bitmap);
// Entries now in the cache.
int kwxSharedBitmapCount();

// Decodes the image file at path into image, as the bitmap loader does: only
// a regular file is opened (never blocking), and an image whose header claims
// more than KWX_BITMAP_MAX_SIDE per side or KWX_IMAGE_MAX_PIXELS in all is
// refused before decoding. False, with image unchanged, on any failure.
bool kwxLoadImageFile(wxImage& image, const wxString& path, wxBitmapType type = wxBITMAP_TYPE_ANY);

// The icons of a window icon file (".ico") at path, read as skin images are:
// only a regular file is opened, and the file is refused whole (an empty
// bundle) when it is not an icon directory whose every image lies inside
// the file and is an icon's size (at most 256 pixels a side, the format's
// own bound; a PNG image also inside the PNG bounds above). The window
// manager is handed every icon as an X pixmap.
wxIconBundle kwxLoadIconFile(const wxString& path);

// Whether the image header at the start of data (PNG, JPEG, GIF or BMP)
// claims a raster larger than the bounds above. Other formats answer false.
bool kwxImageHeaderClaimsTooMuch(const unsigned char* data, std::size_t size);

// Whether the image in data claims more than it holds: a PNG with a chunk
// longer than what is left of the data, no end chunk, or image data that does
// not inflate to exactly the raster its header gives; a JPEG that is not
// Huffman coded (arithmetic coding packs far more pixels a byte, and no skin
// uses it), whose raster is larger than its scan data could code (512 pixels
// a byte of entropy-coded data; comments and other segments code nothing),
// whose scans pass over the raster more often than its size allows
// (8 x 512 pixel passes a byte) or are more than 100, or whose scan data ends
// or breaks before the raster is complete. Such a file is refused before
// decoding, at a cost bounded by its size. Other formats answer false. (A
// PNG's chunks other than the critical ones and its transparency never reach
// the decoder.)
bool kwxImageClaimsMoreThanItHolds(const unsigned char* data, std::size_t size);
