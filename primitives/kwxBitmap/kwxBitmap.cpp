// The raster's storage, its construction from sizes, images, files and
// streams, the conversion back to a toolkit image, and the shared cache.
#include "kwxBitmap.h"

#include "kwxBitmapLog.h"
#include "kwxPngToQgfStreamer.h"
#include "kwxQgf.h"
#include "kwxRegularFile.h"

#include <wx/file.h>
#include <wx/icon.h>
#include <wx/imagbmp.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>
#include <new>
#include <vector>
#include <zlib.h>

// After <cstdio>: the library's header needs FILE.
#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr std::size_t kAlign = 32;
// Larger encoded images are refused unread (a file by its size, a stream when
// it reaches this): the largest skin image is under 100 kB.
constexpr std::size_t kMaxEncodedBytes = 64u * 1024 * 1024;

// A skin holds PNG and JPEG images (".qgf" ones are PNGs); only their
// decoders are registered, and only they are ever handed an image.
void ensureImageHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
            wxImage::AddHandler(new wxJPEGHandler);
    });
}

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The kind of image the bytes are, by their signature: PNG, JPEG, or none of
// the kinds a skin has (wxBITMAP_TYPE_INVALID), whatever the file is called.
wxBitmapType skinImageKind(const unsigned char* d, std::size_t n)
{
    if (n >= 8 && std::memcmp(d, kPngSignature, 8) == 0)
        return wxBITMAP_TYPE_PNG;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return wxBITMAP_TYPE_JPEG;
    return wxBITMAP_TYPE_INVALID;
}

unsigned be32(const unsigned char* p) { return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3]; }
unsigned be16(const unsigned char* p) { return (unsigned(p[0]) << 8) | p[1]; }
unsigned le16(const unsigned char* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }
long long le32s(const unsigned char* p)
{
    return static_cast<std::int32_t>(unsigned(p[0]) | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24));
}

bool tooLarge(long long w, long long h)
{
    if (w < 0)
        w = -w;
    if (h < 0)
        h = -h;
    // Sides first: the product of two 32-bit sides would not fit.
    return w > KWX_BITMAP_MAX_SIDE || h > KWX_BITMAP_MAX_SIDE || w * h > KWX_IMAGE_MAX_PIXELS;
}

// The bytes a PNG's image data inflates to: one filter byte and the packed
// pixels per row, per interlace pass. 0 for a header the decoder will refuse.
unsigned long long pngRawBytes(const unsigned char* ihdr)
{
    const unsigned long long width = be32(ihdr), height = be32(ihdr + 4);
    const unsigned depth = ihdr[8], colourType = ihdr[9], interlace = ihdr[12];
    // The format's own limit; it also keeps the products below from overflowing.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || depth > 16)
        return 0;
    unsigned channels = 0;
    switch (colourType) {
    case 0: case 3: channels = 1; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return 0;
    }
    const unsigned long long bits = channels * depth;
    auto pass = [&](unsigned long long w, unsigned long long h) {
        return w == 0 || h == 0 ? 0 : h * (1 + (w * bits + 7) / 8);
    };
    if (interlace == 0)
        return pass(width, height);
    // Adam7: first column and row and the steps of the seven passes.
    static const unsigned x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const unsigned dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    unsigned long long total = 0;
    for (int i = 0; i < 7; ++i)
        total += pass((width + dx[i] - 1 - x0[i]) / dx[i], (height + dy[i] - 1 - y0[i]) / dy[i]);
    return total;
}

// What the decoders inflate a PNG's image data to, at most: the largest raster
// in 8-bit RGBA and a filter byte for every row of every interlace pass. Deep
// colour (16 bits a channel) is held to the same bytes, so to fewer pixels:
// inflating costs as much as the bytes it makes, twice (the check below and
// the decoder).
constexpr unsigned long long kPngMaxRawBytes = 4ull * KWX_IMAGE_MAX_PIXELS + 16ull * KWX_BITMAP_MAX_SIDE;

// Whether the image header claims more pixels than a raster may hold (or, a
// PNG, more image data than the largest raster takes). Only the headers of
// PNG, JPEG, GIF and BMP are read; the decoder itself judges anything else.
bool headerClaimsTooMuch(const unsigned char* d, std::size_t n)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 24 && std::memcmp(d, png, 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0) {
        if (tooLarge(be32(d + 16), be32(d + 20)))
            return true;
        return n >= 29 && pngRawBytes(d + 16) > kPngMaxRawBytes;
    }
    if (n >= 10 && std::memcmp(d, "GIF8", 4) == 0)
        return tooLarge(le16(d + 6), le16(d + 8));
    if (n >= 26 && d[0] == 'B' && d[1] == 'M')
        return tooLarge(le32s(d + 18), le32s(d + 22));
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
        // Walk the marker segments to the first frame header.
        std::size_t i = 2;
        while (i + 4 <= n) {
            if (d[i] != 0xFF) {
                ++i;
                continue;
            }
            const unsigned marker = d[i + 1];
            if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                i += marker == 0xFF ? 1 : 2;
                continue;
            }
            const unsigned length = be16(d + i + 2);
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                if (i + 9 > n)
                    return false;
                return tooLarge(be16(d + i + 7), be16(d + i + 5));
            }
            if (marker == 0xD9 || length < 2)
                return false;
            i += 2 + length;
        }
    }
    return false;
}

// The toolkit's PNG reader does not tell the decoder where the data ends: a
// chunk length past the end has it read (and checksum) every byte claimed, and
// surplus image data is inflated to the end however much it makes.
bool pngClaimsMoreThanItHolds(const unsigned char* d, std::size_t n)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n < 8 || std::memcmp(d, png, 8) != 0)
        return false;
    unsigned long long rawBytes = 0;
    std::vector<std::pair<const unsigned char*, std::size_t>> imageData;
    std::size_t at = 8;
    for (;;) {
        if (n - at < 12)
            return true;
        const std::size_t length = be32(d + at);
        if (length > 0x7FFFFFFFu || length > n - at - 12)
            return true;
        const unsigned char* type = d + at + 4;
        const unsigned char* data = d + at + 8;
        if (std::memcmp(type, "IHDR", 4) == 0 && length == 13)
            rawBytes = pngRawBytes(data);
        else if (std::memcmp(type, "IDAT", 4) == 0 && length > 0)
            imageData.emplace_back(data, length);
        else if (std::memcmp(type, "IEND", 4) == 0)
            break;
        at += 12 + length;
    }
    if (rawBytes == 0)
        return false;
    // Inflate, keeping nothing, until the stream ends or overflows the raster.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return true;
    unsigned char sink[16384];
    unsigned long long produced = 0;
    bool overflow = false, ended = false;
    for (const auto& [data, length] : imageData) {
        z.next_in = const_cast<unsigned char*>(data);
        z.avail_in = static_cast<uInt>(length);
        while (z.avail_in > 0 && !overflow && !ended) {
            z.next_out = sink;
            z.avail_out = sizeof sink;
            const int r = inflate(&z, Z_NO_FLUSH);
            produced += sizeof sink - z.avail_out;
            overflow = produced > rawBytes;
            ended = r == Z_STREAM_END;
            // Damaged data is the decoder's to refuse.
            if (r != Z_OK)
                ended = true;
        }
        if (overflow || ended)
            break;
    }
    inflateEnd(&z);
    // Too little data fails in the decoder too, but only after it has made
    // the whole raster the header asks for.
    return overflow || produced < rawBytes;
}

// The chunks the pixels are made from: the critical ones (an unknown critical
// chunk too, for the decoder to refuse) and the transparency. Text, colour
// profiles, animation frames and the like are left out before the decoder
// sees them: it would inflate the compressed ones, megabytes each, only to
// throw them away. Expects chunks that fit the data, as checked before.
std::vector<unsigned char> pngPixelChunks(const unsigned char* d, std::size_t n)
{
    std::vector<unsigned char> out(d, d + 8);
    out.reserve(n);
    std::size_t at = 8;
    while (n - at >= 12) {
        const std::size_t length = be32(d + at);
        if (length > n - at - 12)
            break;
        const unsigned char* type = d + at + 4;
        if ((type[0] & 0x20) == 0 || std::memcmp(type, "tRNS", 4) == 0)
            out.insert(out.end(), d + at, d + at + 12 + length);
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        at += 12 + length;
    }
    return out;
}

// Huffman coding spends at least one bit on every 8 x 8 block of a scan, so a
// JPEG's entropy-coded data codes at most 512 pixels a byte; a raster larger
// than that is not in the file, and the decoder would make it up (all of it)
// from nothing. Only the scans' data counts: comments and other segments code
// no pixel, and padding a file with them buys no raster. Arithmetic coding
// could pack far more; no skin image uses it, and it is refused.
constexpr unsigned long long kJpegPixelsPerByte = 512;

// Every scan is a pass of the decoder over the blocks of the components it
// holds, however few bytes code it (a run of empty blocks costs a few bits):
// a progressive file can repeat a scan that costs next to nothing a thousand
// times over a large raster. The passes over the pixels are counted against
// the bytes like the pixels of one pass: a file may pass over its raster as
// often as eight full passes at the bound above would take (libjpeg's own
// progressive script makes five to six). And no real encoder writes more
// than a few dozen scans.
constexpr unsigned long long kJpegPixelPassesPerByte = 8 * kJpegPixelsPerByte;
constexpr unsigned kJpegMaxScans = 100;

// Sampling of a frame's components, to weigh a scan by the share of the
// raster's samples its components hold.
struct JPEG_FRAME
{
    unsigned long long pixels = 0;
    unsigned ids[4] = {};
    unsigned weights[4] = {}; // horizontal x vertical sampling factor
    unsigned count = 0;
    unsigned total = 0;       // sum of the weights
};

unsigned jpegScanWeight(const JPEG_FRAME& frame, const unsigned char* ids, unsigned count, std::size_t stride)
{
    unsigned weight = 0;
    for (unsigned k = 0; k < count; ++k) {
        unsigned w = frame.total; // a component the frame does not have: a whole pass
        for (unsigned c = 0; c < frame.count; ++c)
            if (frame.ids[c] == ids[k * stride])
                w = frame.weights[c];
        weight += w;
    }
    return weight;
}

// What the segments say: the kind of frame, how many bytes of entropy-coded
// data the scans hold, and whether the scans would pass over the raster more
// often than the file's bytes allow or are more than any encoder writes.
// Walks the segments as the decoder does (bytes between them skipped) and
// each scan's entropy-coded data to the next marker.
struct JPEG_WALK
{
    unsigned frameMarker = 0;        // the first frame header's marker
    unsigned long long scanBytes = 0; // entropy-coded data of all scans
    bool costsTooMuch = false;
};

JPEG_WALK jpegWalk(const unsigned char* d, std::size_t n)
{
    JPEG_WALK walk;
    JPEG_FRAME frame;
    unsigned scans = 0;
    unsigned long long passes = 0; // in units of frame.total
    std::size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF) {
            ++i;
            continue;
        }
        const unsigned marker = d[i + 1];
        if (marker == 0xFF || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xD9)
            break;
        const std::size_t length = be16(d + i + 2);
        if (length < 2 || length > n - i - 2)
            break;
        const unsigned char* body = d + i + 4;
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof && walk.frameMarker == 0)
            walk.frameMarker = marker;
        if (sof && frame.count == 0 && length >= 8) {
            frame.pixels = static_cast<unsigned long long>(be16(body + 1)) * be16(body + 3);
            const auto count = static_cast<unsigned>(std::min<std::size_t>({body[5], 4, (length - 8) / 3}));
            for (unsigned c = 0; c < count; ++c) {
                frame.ids[c] = body[6 + 3 * c];
                frame.weights[c] = std::max(1u, (body[7 + 3 * c] >> 4) * (body[7 + 3 * c] & 15u));
                frame.total += frame.weights[c];
            }
            frame.count = count;
        }
        i += 2 + length;
        if (marker != 0xDA)
            continue;
        if (++scans > kJpegMaxScans) {
            walk.costsTooMuch = true;
            return walk;
        }
        const auto count = static_cast<unsigned>(length >= 3 ? std::min<std::size_t>(body[0], (length - 3) / 2) : 0);
        passes += jpegScanWeight(frame, body + 1, count, 2);
        const std::size_t data = i;
        while (i + 1 < n && !(d[i] == 0xFF && d[i + 1] != 0x00 && (d[i + 1] < 0xD0 || d[i + 1] > 0xD7)))
            ++i;
        walk.scanBytes += std::min(i, n) - std::min(data, n);
    }
    // Both sides in units of frame.total: at most 4.3e9 pixels x 6,400 against
    // 2^35 bytes x 4,096 x 64, well inside 64 bits.
    walk.costsTooMuch = frame.total != 0 && frame.pixels * passes > kJpegPixelPassesPerByte * n * frame.total;
    return walk;
}

// Baseline, extended and progressive Huffman coding (and lossless, which
// codes every pixel); arithmetic coding and hierarchical frames are refused.
bool jpegCodingTaken(unsigned frameMarker)
{
    return frameMarker >= 0xC0 && frameMarker <= 0xC3;
}

struct JPEG_CHECK
{
    jpeg_error_mgr manager; // first: the library hands back a pointer to it
    std::jmp_buf failed;
    // The same bound on the scans as the library reads them.
    jpeg_progress_mgr progress;
    JPEG_FRAME frame;
    std::size_t bytes = 0;
    int scan = 0;
    unsigned long long passes = 0;
};

[[noreturn]] void jpegCheckFails(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JPEG_CHECK*>(info->err)->failed, 1);
}

// Warnings that say the scan data ended or went wrong before the raster was
// complete; the decoder would make up the rest of it. Others (unknown
// versions, bytes between segments) are left to the decoder.
void jpegCheckMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
        jpegCheckFails(info);
    default:
        break;
    }
}

void jpegCheckQuiet(j_common_ptr) {}

// Called as the library works through the input, at least once in each scan.
void jpegCheckProgress(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* check = reinterpret_cast<JPEG_CHECK*>(info->err);
    if (info->input_scan_number == check->scan)
        return;
    check->scan = info->input_scan_number;
    unsigned weight = 0;
    for (int k = 0; k < info->comps_in_scan && k < MAX_COMPS_IN_SCAN; ++k)
        weight += std::max(1, info->cur_comp_info[k]->h_samp_factor * info->cur_comp_info[k]->v_samp_factor);
    check->passes += weight;
    if (check->scan > static_cast<int>(kJpegMaxScans) ||
        check->frame.pixels * check->passes > kJpegPixelPassesPerByte * check->bytes * check->frame.total)
        jpegCheckFails(common);
}

// Reads the header as the decoder does (it skips whatever stands between
// segments), then decodes at an eighth of the size (the entropy-coded data is
// read in full, little else is made). Answers whether the raster is too large
// for the raster bounds or for the scans' data, is arithmetic coded, or the
// data runs short of it or does not decode.
bool jpegDataFallsShort(const unsigned char* d, std::size_t n, unsigned long long scanBytes)
{
    jpeg_decompress_struct info;
    JPEG_CHECK check;
    info.err = jpeg_std_error(&check.manager);
    check.manager.error_exit = jpegCheckFails;
    check.manager.emit_message = jpegCheckMessage;
    check.manager.output_message = jpegCheckQuiet;
    jpeg_create_decompress(&info);
    if (setjmp(check.failed) != 0) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    jpeg_mem_src(&info, d, static_cast<unsigned long>(n));
    jpeg_read_header(&info, TRUE);
    const unsigned long long pixels = static_cast<unsigned long long>(info.image_width) * info.image_height;
    if (tooLarge(info.image_width, info.image_height) || pixels > kJpegPixelsPerByte * scanBytes ||
        info.arith_code) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    check.frame.pixels = pixels;
    check.frame.total = 0;
    for (int c = 0; c < info.num_components; ++c)
        check.frame.total += static_cast<unsigned>(std::max(1, info.comp_info[c].h_samp_factor * info.comp_info[c].v_samp_factor));
    check.bytes = n;
    check.progress.progress_monitor = jpegCheckProgress;
    info.progress = &check.progress;
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    jpeg_destroy_decompress(&info);
    return false;
}

bool jpegClaimsMoreThanItHolds(const unsigned char* d, std::size_t n)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    const JPEG_WALK walk = jpegWalk(d, n);
    return walk.costsTooMuch || !jpegCodingTaken(walk.frameMarker) || jpegDataFallsShort(d, n, walk.scanBytes);
}

// Reads the whole stream; false when it is larger than any image we take, or
// when the header in what was read first already claims too large a raster
// (the rest is then not read).
bool readWhole(wxInputStream& stream, std::vector<unsigned char>& out)
{
    out.clear();
    // A file's length is known: one buffer, read into directly.
    const wxFileOffset length = stream.GetLength();
    if (length != wxInvalidOffset && length >= 0 && stream.TellI() == 0) {
        if (static_cast<unsigned long long>(length) > kMaxEncodedBytes)
            return false;
        out.resize(static_cast<std::size_t>(length));
        std::size_t got = 0;
        while (got < out.size()) {
            stream.Read(out.data() + got, out.size() - got);
            if (stream.LastRead() == 0)
                break;
            got += stream.LastRead();
            if (got >= 24 && kwxImageHeaderClaimsTooMuch(out.data(), got))
                return false;
        }
        out.resize(got);
        return true;
    }
    unsigned char chunk[65536];
    for (bool first = true;; first = false) {
        stream.Read(chunk, sizeof chunk);
        const std::size_t got = stream.LastRead();
        if (got == 0)
            break;
        if (out.size() + got > kMaxEncodedBytes)
            return false;
        out.insert(out.end(), chunk, chunk + got);
        if (first && kwxImageHeaderClaimsTooMuch(out.data(), out.size()))
            return false;
        if (stream.Eof() || !stream.IsOk())
            break;
    }
    return true;
}

// What a path names: a file written anew, replaced or created since differs.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    explicit FileStamp(const struct stat* st = nullptr)
    {
        if (st == nullptr)
            return;
        exists = true;
        device = st->st_dev;
        inode = st->st_ino;
        size = st->st_size;
        modified = st->st_mtim;
        changed = st->st_ctim;
    }
    static FileStamp of(const wxString& path)
    {
        struct stat st;
        return FileStamp(::stat(path.fn_str(), &st) == 0 ? &st : nullptr);
    }
    bool operator==(const FileStamp& o) const
    {
        if (exists != o.exists)
            return false;
        return !exists || (device == o.device && inode == o.inode && size == o.size &&
                           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
                           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec);
    }
};

// Opens an image file by its path, never blocking; a file larger than any
// image we take is refused unread. The stamp is the opened file's.
int openImageFile(const wxString& path, FileStamp* stamp = nullptr)
{
    const int fd = kwxOpenRegularFile(path);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) > kMaxEncodedBytes)) {
        ::close(fd);
        return -1;
    }
    if (fd >= 0 && stamp != nullptr)
        *stamp = FileStamp(&st);
    return fd;
}

// A skin file loaded before and unchanged since: its pixels again without
// reading it (see DecodedCache).
bool recallFile(const wxString& path, int kind, kwxBitmap& into);
void rememberFile(const wxString& path, const FileStamp& stamp, int kind, std::uint64_t entry);

int kindOf(wxBitmapType type, bool qgf)
{
    return static_cast<int>(type) * 2 + (qgf ? 1 : 0);
}

} // namespace

bool kwxImageHeaderClaimsTooMuch(const unsigned char* data, std::size_t size)
{
    return data != nullptr && headerClaimsTooMuch(data, size);
}

bool kwxImageClaimsMoreThanItHolds(const unsigned char* data, std::size_t size)
{
    return data != nullptr && (pngClaimsMoreThanItHolds(data, size) || jpegClaimsMoreThanItHolds(data, size));
}

// ---- storage ------------------------------------------------------------------

bool kwxBitmap::allocate(int w, int h, bool zeroed)
{
    release();
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > KWX_BITMAP_MAX_PIXELS)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    const std::size_t rounded = (bytes + kAlign - 1) / kAlign * kAlign;
    void* p = std::aligned_alloc(kAlign, rounded);
    if (p == nullptr)
        return false;
    if (zeroed)
        std::memset(p, 0, rounded);
    else
        std::memset(static_cast<unsigned char*>(p) + bytes, 0, rounded - bytes);
    m_storage = static_cast<unsigned char*>(p);
    m_width = w;
    m_height = h;
    m_raw.pixels = m_storage;
    m_raw.width = w;
    m_raw.height = h;
    m_raw.stride = w * 4;
    return true;
}

void kwxBitmap::release()
{
    std::free(m_storage);
    m_storage = nullptr;
    m_width = 0;
    m_height = 0;
    m_raw = kwxRawInterface{};
}

void kwxBitmap::setupRawInterfaceIfNeeded()
{
    if (m_hasRaw)
        return;
    m_hasRaw = true;
    textColour = *wxBLACK;
    textSize = 11;
    textBold = false;
}

kwxBitmap& kwxBitmap::zeroRawInterface()
{
    m_hasRaw = false;
    return *this;
}

// ---- construction -------------------------------------------------------------

kwxBitmap::kwxBitmap()
{
    KWX_BITMAP_SCOPE("kwxBitmap");
    // One hidden pixel, as the toolkit's smallest bitmap; the fields say 0 x 0.
    allocate(1, 1);
    m_width = 0;
    m_height = 0;
    setupRawInterfaceIfNeeded();
}

kwxBitmap::kwxBitmap(int width, int height)
{
    if (allocate(width, height)) {
        setupRawInterfaceIfNeeded();
    } else {
        textColour = *wxBLACK;
        KWX_BITMAP_LOG(ULX_LOG_ERROR, "Could not create bitmap with size %d x %d", width, height);
    }
}

kwxBitmap::kwxBitmap(const kwxBitmap* source)
{
    textColour = *wxBLACK;
    // Every pixel is copied over: clearing them first would be wasted.
    if (source != nullptr && allocate(source->m_width, source->m_height, false)) {
        setupRawInterfaceIfNeeded();
        if (!copyDirect(source))
            std::memset(m_storage, 0, static_cast<std::size_t>(m_width) * m_height * 4);
    }
}

kwxBitmap::kwxBitmap(const std::shared_ptr<kwxBitmap>& source) : kwxBitmap(source.get()) {}

kwxBitmap::kwxBitmap(const wxImage& image)
{
    KWX_BITMAP_SCOPE("kwxBitmap");
    textColour = *wxBLACK;
    createFromImage(image);
}

kwxBitmap::kwxBitmap(const wxString& path, wxBitmapType type)
{
    textColour = *wxBLACK;
    const int dot = path.Find('.', true);
    const wxString extension = dot == wxNOT_FOUND ? path : path.Mid(dot + 1);
    const bool qgf = extension.IsSameAs("qgf", false);
    const int kind = qgf ? kindOf(wxBITMAP_TYPE_PNG, true) : kindOf(type, false);
    if (!recallFile(path, kind, *this)) {
        FileStamp stamp;
        std::uint64_t entry = 0;
        if (qgf) {
            auto* file = new wxFile;
            const int fd = openImageFile(path, &stamp);
            if (fd >= 0)
                file->Attach(fd);
            kwxPngToQgfStreamer stream(file);
            if (stream.IsOk())
                entry = loadFromStream(stream, wxBITMAP_TYPE_PNG, true);
        } else if (const int fd = openImageFile(path, &stamp); fd >= 0) {
            wxLogNull quiet;
            wxFile file(fd);
            wxFileInputStream stream(file);
            if (stream.IsOk())
                entry = loadFromStream(stream, type, false);
        }
        if (entry != 0)
            rememberFile(path, stamp, kind, entry);
    }
    setupRawInterfaceIfNeeded();
    if (Ok() && m_width > 0)
        KWX_BITMAP_LOG(ULX_LOG_VERBOSE, "Image %s: %d x %d pixels. Loaded ok.", (const char*)path.utf8_str(), m_width, m_height);
    else
        KWX_BITMAP_LOG(ULX_LOG_VERBOSE, "Image %s:  Failed loading.", (const char*)path.utf8_str());
}

kwxBitmap::kwxBitmap(wxInputStream& stream, wxBitmapType type)
{
    textColour = *wxBLACK;
    loadFromStream(stream, type, false);
    if (Ok() && m_width > 0)
        KWX_BITMAP_LOG(ULX_LOG_VERBOSE, "Image stream: %d x %d pixels. Loaded ok.", m_width, m_height);
    else
        KWX_BITMAP_LOG(ULX_LOG_VERBOSE, "Image stream:  Failed loading.");
    setupRawInterfaceIfNeeded();
}

kwxBitmap::~kwxBitmap()
{
    release();
}

kwxBitmap::kwxBitmap(kwxBitmap&& other) noexcept
{
    *this = std::move(other);
}

kwxBitmap& kwxBitmap::operator=(kwxBitmap&& other) noexcept
{
    if (this == &other)
        return *this;
    release();
    m_width = other.m_width;
    m_height = other.m_height;
    m_storage = other.m_storage;
    m_raw = other.m_raw;
    m_hasRaw = other.m_hasRaw;
    textColour = other.textColour;
    textSize = other.textSize;
    textBold = other.textBold;
    other.m_storage = nullptr;
    other.m_width = other.m_height = 0;
    other.m_raw = kwxRawInterface{};
    return *this;
}

namespace {

bool decodeEncoded(std::vector<unsigned char> encoded, wxBitmapType type, wxImage& image)
{
    if (encoded.empty())
        return false;
    // A kind no skin has is refused before any decoder sees it; so is a
    // kind other than the one the caller asked for.
    const wxBitmapType kind = skinImageKind(encoded.data(), encoded.size());
    if (kind == wxBITMAP_TYPE_INVALID || (type != wxBITMAP_TYPE_ANY && type != kind))
        return false;
    if (headerClaimsTooMuch(encoded.data(), encoded.size()) || kwxImageClaimsMoreThanItHolds(encoded.data(), encoded.size()))
        return false;
    if (kind == wxBITMAP_TYPE_PNG)
        encoded = pngPixelChunks(encoded.data(), encoded.size());
    ensureImageHandlers();
    // Decoder complaints about damaged files go to our own log line, never
    // to a toolkit dialog.
    wxLogNull quiet;
    wxMemoryInputStream memory(encoded.data(), encoded.size());
    wxImage decoded;
    // The kind's own decoder, never one the toolkit would pick by probing.
    if (!decoded.LoadFile(memory, kind) || !decoded.IsOk())
        return false;
    image = decoded;
    return true;
}

bool decodeImage(wxInputStream& stream, wxBitmapType type, wxImage& image)
{
    std::vector<unsigned char> encoded;
    if (!readWhole(stream, encoded))
        return false;
    return decodeEncoded(std::move(encoded), type, image);
}

// Decoded pictures by their encoded bytes: every panel of a program loads the
// same skin files again, and decoding them was most of a program switch. The
// bytes are compared whole, so a file changed on disk decodes anew; the
// pixels are copied out, as every bitmap owns and may change its own. A path
// read before is known by its file's stamp, so an unchanged skin file is not
// even read again.
class DecodedCache
{
public:
    static DecodedCache& instance()
    {
        static DecodedCache cache;
        return cache;
    }

    // The entry's serial (0 when the bytes are not held).
    std::uint64_t find(const std::vector<unsigned char>& encoded, int kind, kwxBitmap& into)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto range = m_byBytes.equal_range(keyOf(encoded, kind));
        for (auto it = range.first; it != range.second; ++it) {
            const Entry& e = m_entries.at(it->second);
            if (e.kind == kind && e.encoded == encoded) {
                into = kwxBitmap(e.pixels.get());
                return into.Ok() ? it->second : 0;
            }
        }
        return 0;
    }

    std::uint64_t store(std::vector<unsigned char> encoded, int kind, const kwxBitmap& decoded)
    {
        const std::size_t bytes = encoded.size() + static_cast<std::size_t>(decoded.GetWidth()) * decoded.GetHeight() * 4;
        if (bytes > kLimitBytes / 4)
            return 0; // one huge picture would push out all the skin's
        std::lock_guard<std::mutex> lock(m_mutex);
        // Serials grow: the first entry is the oldest.
        while (m_bytes + bytes > kLimitBytes && !m_entries.empty()) {
            const auto oldest = m_entries.begin();
            const auto range = m_byBytes.equal_range(oldest->second.key);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second == oldest->first) {
                    m_byBytes.erase(it);
                    break;
                }
            m_bytes -= oldest->second.bytes;
            m_entries.erase(oldest);
        }
        const std::size_t key = keyOf(encoded, kind);
        const std::uint64_t serial = ++m_serials;
        m_entries.emplace(serial, Entry{kind, key, std::move(encoded), std::make_unique<kwxBitmap>(&decoded), bytes});
        m_byBytes.emplace(key, serial);
        m_bytes += bytes;
        return serial;
    }

    // A path whose file, as stamped when it was read, decoded to the entry.
    // A file changed in the last second or two is not: written again within
    // the timestamps' granularity (a few ms) it would keep its stamp, so it is
    // read and compared whole until it is older.
    void rememberFile(const wxString& path, const FileStamp& stamp, int kind, std::uint64_t serial)
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (!stamp.exists || now.tv_sec - std::max(stamp.modified.tv_sec, stamp.changed.tv_sec) < 2)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_files.size() >= kMaxFiles)
            m_files.clear(); // only a shortcut: forgetting costs a read
        m_files[path.ToStdString(wxConvUTF8)] = File{stamp, kind, serial};
    }

    // The path's pixels when its file is as it was read and its entry is still
    // held: a stat of the file instead of reading and comparing it whole.
    bool recallFile(const wxString& path, int kind, kwxBitmap& into)
    {
        const std::string name = path.ToStdString(wxConvUTF8);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_files.find(name) == m_files.end())
                return false;
        }
        const FileStamp now = FileStamp::of(path);
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto file = m_files.find(name);
        if (file == m_files.end())
            return false;
        const auto entry = m_entries.find(file->second.serial);
        if (!now.exists || !(file->second.stamp == now) || file->second.kind != kind || entry == m_entries.end()) {
            m_files.erase(file);
            return false;
        }
        into = kwxBitmap(entry->second.pixels.get());
        return into.Ok();
    }

private:
    struct Entry
    {
        int kind;
        std::size_t key;
        std::vector<unsigned char> encoded;
        std::unique_ptr<kwxBitmap> pixels;
        std::size_t bytes;
    };
    struct File
    {
        FileStamp stamp;
        int kind;
        std::uint64_t serial;
    };
    static constexpr std::size_t kLimitBytes = 96u << 20;
    static constexpr std::size_t kMaxFiles = 8192;

    static std::size_t keyOf(const std::vector<unsigned char>& encoded, int kind)
    {
        const std::string_view view(reinterpret_cast<const char*>(encoded.data()), encoded.size());
        return std::hash<std::string_view>{}(view) ^ static_cast<std::size_t>(kind);
    }

    std::mutex m_mutex;
    std::map<std::uint64_t, Entry> m_entries; // by serial, oldest first
    std::unordered_multimap<std::size_t, std::uint64_t> m_byBytes;
    std::size_t m_bytes = 0;
    std::uint64_t m_serials = 0;
    std::unordered_map<std::string, File> m_files;
};

bool recallFile(const wxString& path, int kind, kwxBitmap& into)
{
    return DecodedCache::instance().recallFile(path, kind, into);
}

void rememberFile(const wxString& path, const FileStamp& stamp, int kind, std::uint64_t entry)
{
    DecodedCache::instance().rememberFile(path, stamp, kind, entry);
}

} // namespace

bool kwxLoadImageFile(wxImage& image, const wxString& path, wxBitmapType type)
{
    const int fd = openImageFile(path);
    if (fd < 0)
        return false;
    wxLogNull quiet;
    wxFile file(fd);
    wxFileInputStream stream(file);
    return stream.IsOk() && decodeImage(stream, type, image);
}

namespace {

constexpr unsigned kIconMaxSide = 256;

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// An icon directory whose every image lies in the file and is an icon's size.
bool iconFileFits(const unsigned char* d, std::size_t n)
{
    if (n < 6 || le16(d) != 0 || le16(d + 2) != 1)
        return false;
    const unsigned count = le16(d + 4);
    if (count == 0 || n < 6 + 16ull * count)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = d + 6 + 16 * i;
        const std::uint32_t size = le32(e + 8), offset = le32(e + 12);
        if (offset > n || size > n - offset || size < 40)
            return false;
        const unsigned char* image = d + offset;
        if (std::memcmp(image, kPngSignature, 8) == 0) {
            if (size < 24 || std::memcmp(image + 12, "IHDR", 4) != 0 || be32(image + 16) > kIconMaxSide ||
                be32(image + 20) > kIconMaxSide || headerClaimsTooMuch(image, size) ||
                kwxImageClaimsMoreThanItHolds(image, size))
                return false;
            continue;
        }
        // A device-independent bitmap: the header, then the colour rows and
        // the mask rows, so twice the height.
        const long long width = le32s(image + 4), height = le32s(image + 8);
        const unsigned bits = le16(image + 14);
        if (le32(image) < 40 || width <= 0 || width > kIconMaxSide || height == 0 ||
            (height < 0 ? -height : height) > 2 * kIconMaxSide ||
            (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return false;
    }
    return true;
}

} // namespace

wxIconBundle kwxLoadIconFile(const wxString& path)
{
    const int fd = openImageFile(path);
    if (fd < 0)
        return wxIconBundle();
    std::vector<unsigned char> bytes;
    {
        wxLogNull quiet;
        wxFile file(fd);
        wxFileInputStream stream(file);
        if (!stream.IsOk() || !readWhole(stream, bytes) || !iconFileFits(bytes.data(), bytes.size()))
            return wxIconBundle();
    }
    if (wxImage::FindHandler(wxBITMAP_TYPE_ICO) == nullptr)
        wxImage::AddHandler(new wxICOHandler);
    wxLogNull quiet;
    wxMemoryInputStream memory(bytes.data(), bytes.size());
    const wxIconBundle read(memory, wxBITMAP_TYPE_ICO);
    // Whatever the decoder made of the images, none larger than an icon.
    wxIconBundle icons;
    for (std::size_t i = 0; i < read.GetIconCount(); ++i) {
        const wxIcon icon = read.GetIconByIndex(i);
        if (icon.IsOk() && icon.GetWidth() > 0 && icon.GetHeight() > 0 &&
            icon.GetWidth() <= static_cast<int>(kIconMaxSide) && icon.GetHeight() <= static_cast<int>(kIconMaxSide))
            icons.AddIcon(icon);
    }
    return icons;
}

std::uint64_t kwxBitmap::loadFromStream(wxInputStream& stream, wxBitmapType type, bool qgf)
{
    release();
    std::vector<unsigned char> encoded;
    if (!readWhole(stream, encoded) || encoded.empty())
        return 0;
    const int kind = kindOf(type, qgf);
    if (const std::uint64_t entry = DecodedCache::instance().find(encoded, kind, *this); entry != 0) {
        setupRawInterfaceIfNeeded();
        return entry;
    }
    wxImage image;
    if (!decodeEncoded(encoded, type, image))
        return 0;
    createFromImage(image);
    if (qgf && usable()) {
        for (int y = 0; y < m_height; ++y) {
            unsigned char* p = at(0, y);
            for (int x = 0; x < m_width; ++x, p += 4)
                kwxQgfUnscramble(p[1], p[2], p[3]);
        }
    }
    return usable() ? DecodedCache::instance().store(std::move(encoded), kind, *this) : 0;
}

void kwxBitmap::createFromImage(const wxImage& image)
{
    // Every pixel is written below: the storage need not be zeroed first.
    if (!image.IsOk() || !allocate(image.GetWidth(), image.GetHeight(), false)) {
        release();
        return;
    }
    setupRawInterfaceIfNeeded();
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    const bool masked = alpha == nullptr && image.HasMask();
    const unsigned char mr = masked ? image.GetMaskRed() : 0;
    const unsigned char mg = masked ? image.GetMaskGreen() : 0;
    const unsigned char mb = masked ? image.GetMaskBlue() : 0;
    // One store per pixel, the four bytes composed in memory order.
    for (int y = 0; y < m_height; ++y) {
        unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4, rgb += 3) {
            unsigned char a = 255;
            if (alpha != nullptr)
                a = *alpha++;
            else if (masked && rgb[0] == mr && rgb[1] == mg && rgb[2] == mb)
                a = 0;
            const unsigned char pixel[4] = {a, rgb[0], rgb[1], rgb[2]};
            std::memcpy(p, pixel, 4);
        }
    }
}

void kwxBitmap::create(int width, int height)
{
    KWX_BITMAP_SCOPE("create");
    if (allocate(width, height)) {
        setupRawInterfaceIfNeeded();
    } else {
        KWX_BITMAP_LOG(ULX_LOG_ERROR, "Could not create bitmap with size %d x %d", width, height);
    }
}

bool kwxBitmap::copyDirect(const kwxBitmap* source)
{
    if (source == nullptr)
        return false;
    return copyDirectReference(*source);
}

bool kwxBitmap::copyDirectReference(const kwxBitmap& source)
{
    if (!Ok() || !source.Ok() || m_width != source.m_width || m_height != source.m_height || !usable() || !source.usable())
        return false;
    for (int y = 0; y < m_height; ++y)
        std::memcpy(at(0, y), source.at(0, y), static_cast<std::size_t>(m_width) * 4);
    return true;
}

std::unique_ptr<kwxBitmap> kwxBitmap::newCopy(const kwxBitmap* source)
{
    auto copy = std::make_unique<kwxBitmap>(source != nullptr ? source->m_width : 0, source != nullptr ? source->m_height : 0);
    copy->copyDirect(source);
    return copy;
}

wxImage kwxBitmap::cloneToImage()
{
    setupRawInterfaceIfNeeded();
    if (!usable() || m_width <= 0 || m_height <= 0)
        return wxImage();
    wxImage image(m_width, m_height, false);
    image.SetAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    for (int y = 0; y < m_height; ++y) {
        const unsigned char* p = at(0, y);
        for (int x = 0; x < m_width; ++x, p += 4, rgb += 3) {
            rgb[0] = p[1];
            rgb[1] = p[2];
            rgb[2] = p[3];
            *alpha++ = p[0];
        }
    }
    return image;
}

// ---- shared cache -------------------------------------------------------------

namespace {

struct SHARED_KWX_BITMAP
{
    kwxBitmap* bitmap;
    int count;
    wxString path;
};

// Function statics: usable from other static constructors, destroyed at exit
// (the entries' paths go; bitmaps still held are left to the process end).
std::vector<SHARED_KWX_BITMAP>& sharedBitmaps()
{
    static std::vector<SHARED_KWX_BITMAP> entries;
    return entries;
}

// What a path named when its load failed: a file that changes afterwards
// (written anew, replaced, created) is loaded again.
struct FAILED_KWX_BITMAP
{
    wxString path;
    FileStamp stamp;
};

std::vector<FAILED_KWX_BITMAP>& failedBitmaps()
{
    static std::vector<FAILED_KWX_BITMAP> entries;
    return entries;
}

std::recursive_mutex& sharedBitmapsLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

kwxBitmap* kwxLoadBitmap(const wxString& path)
{
    std::lock_guard<std::recursive_mutex> hold(sharedBitmapsLock());
    for (SHARED_KWX_BITMAP& e : sharedBitmaps()) {
        if (e.path.IsSameAs(path, false)) {
            ++e.count;
            KWX_BITMAP_LOG(ULX_LOG_STATUS, "Incremented shared bitmap");
            return e.bitmap;
        }
    }
    // Paths match without case, as the loaded ones do; the file compared is
    // the one that failed.
    auto& failed = failedBitmaps();
    for (auto it = failed.begin(); it != failed.end(); ++it) {
        if (!it->path.IsSameAs(path, false))
            continue;
        if (it->stamp == FileStamp::of(it->path)) {
            KWX_BITMAP_LOG(ULX_LOG_ERROR, "Loading of shared bitmap failed");
            return nullptr;
        }
        failed.erase(it);
        break;
    }
    const FAILED_KWX_BITMAP now{path, FileStamp::of(path)};
    KWX_BITMAP_LOG(ULX_LOG_STATUS, "Loading new shared bitmap");
    auto* bitmap = new kwxBitmap(path, wxBITMAP_TYPE_ANY);
    if (!bitmap->Ok()) {
        KWX_BITMAP_LOG(ULX_LOG_ERROR, "Loading of shared bitmap failed");
        delete bitmap;
        failed.push_back(now);
        return nullptr;
    }
    KWX_BITMAP_LOG(ULX_LOG_STATUS, "Loaded shared bitmap");
    sharedBitmaps().push_back({bitmap, 1, path});
    return bitmap;
}

void kwxUnloadBitmap(kwxBitmap* bitmap)
{
    if (bitmap == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> hold(sharedBitmapsLock());
    auto& entries = sharedBitmaps();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->bitmap != bitmap)
            continue;
        --it->count;
        KWX_BITMAP_LOG(ULX_LOG_STATUS, "Decremented shared bitmap");
        if (it->count == 0) {
            delete it->bitmap;
            entries.erase(it);
            KWX_BITMAP_LOG(ULX_LOG_STATUS, "Deleted shared bitmap");
        }
        return;
    }
    KWX_BITMAP_LOG(ULX_LOG_ERROR, "Unknown shared bitmap");
}

int kwxSharedBitmapUsers(const kwxBitmap* bitmap)
{
    std::lock_guard<std::recursive_mutex> hold(sharedBitmapsLock());
    for (const SHARED_KWX_BITMAP& e : sharedBitmaps())
        if (e.bitmap == bitmap)
            return e.count;
    return 0;
}

int kwxSharedBitmapCount()
{
    std::lock_guard<std::recursive_mutex> hold(sharedBitmapsLock());
    return static_cast<int>(sharedBitmaps().size());
}
