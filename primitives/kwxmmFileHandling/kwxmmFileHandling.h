#pragma once
// Chunked sample files in two containers, RIFF WAVE (kind 1 or 3: FOURCC ids,
// 32-bit payload sizes, 2-byte alignment) and Wave64 (kind 2: GUID ids, 64-bit
// sizes that include the 24-byte header, 8-byte alignment), behind one
// interface: walk, find, read, write and rewrite chunks; read the sample format
// and the samples as 32-bit float; write 32-bit float WAVE files; and the
// system's own "kwxe" encoding chunk of ".ewav" files, whose "data" and "edat"
// payloads are scrambled (kwxEwavScrambler).
//
// Everything read from a file is checked before use: sizes never allocate more
// than the file holds, malformed ids and lengths stop the walk with a log line.
// Writing goes to a temporary file beside the target that replaces it only when
// complete (Commit, Close or destruction); after a failed write the object is
// spoiled, the temporary file is discarded and the old file survives.
//
// One object is used by one thread at a time, never by the audio thread.
#include "kwxChunkId.h"
#include "kwxFile.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>

class kwxmmFileHandling
{
public:
    static constexpr int kKindRiff = 1;
    static constexpr int kKindWave64 = 2;
    static constexpr int kKindRiffToo = 3;
    static constexpr int kEncodingPayloadSize = 128;

    // write true: Create(path); otherwise Open(path, true). A quiet object only
    // logs the problems it would otherwise show to the user.
    kwxmmFileHandling(const wxString& path, int kind, bool write, bool quiet = false);
    virtual ~kwxmmFileHandling();
    kwxmmFileHandling(const kwxmmFileHandling&) = delete;
    kwxmmFileHandling& operator=(const kwxmmFileHandling&) = delete;

    bool Create(const wxString& path);
    bool Open(const wxString& path, bool readEncoding);
    // Completes the master size; in write mode commits the file (answered).
    bool Close();
    // Write mode: completes the master size and lets the temporary file take
    // the target's place now; later writes go straight to the target. False
    // (and the target untouched) when a write failed or the commit failed.
    bool Commit();
    // Removes the file (in write mode before Commit: discards the new file).
    bool DeleteFile();
    bool IsOpened() const;

    // ---- chunk navigation -----------------------------------------------------
    bool EnterNextChunk();
    bool ExitChunk();
    bool FindChunk(const kwxChunkId& id);
    bool FindChunk(int index);
    long long FindChunkPosition(int index);
    int AlignFilePosition();
    bool ValidateCurrentChunk();
    std::uint32_t GetFOURCC() const;
    wxString GetChunkNameAsString(const kwxChunkId* id = nullptr) const;
    int figureOutChunkId(char* out = nullptr) const;
    // Enters the next chunk and reads its payload (a new block freed with
    // delete[], null for an empty or unknown chunk) and its table index.
    bool ReadNextChunk(unsigned char** payload, long long* size, int* index);

    long long getCurrentChunkSize() const { return m_chunkSize; }
    long long getCurrentChunkPayloadPosition() const { return m_chunkPayloadPos; }

    // ---- writing chunks ---------------------------------------------------------
    bool WriteChunkHeader(const kwxChunkId& id, long long size);
    bool WriteChunkHeader(int index, long long size);
    bool WriteChunkPayload(const void* data, long long size, int index);
    bool WriteChunkFinish();
    bool WriteCompleteChunk(const kwxChunkId& id, const void* data, long long size, int index);
    bool WriteCompleteChunk(int index, const void* data, long long size);
    bool ReWriteCompleteChunk(const kwxChunkId& id, const void* data, int index);
    bool ReWriteCompleteChunk(int index, const void* data);

    // ---- samples -----------------------------------------------------------------
    void readSampleFormat();
    int getWaveChannels();
    int getWaveSampleRate();
    long long getWaveSamples();
    int getWaveBitsPerSample();
    int getWaveFormatTag(); // 1 PCM or 3 float (an extensible format reports its sub-format)
    int getWaveBlockAlign();

    // Up to maxFrames frames of the chunk of table entry index as interleaved
    // floats (new[], freed by the caller with delete[]); null with frames 0 on
    // any failure.
    float* getWaveData(int maxFrames, int& frames, int index);

    // Writes "fmt " (IEEE float, 32 bits) and "data" with the interleaved floats.
    bool saveWaveData(const float* data, int frames, int channels, int rate);

    // ---- encoding ----------------------------------------------------------------
    bool getEncoding(int& number, wxString& text);
    // Sets the encoding and writes a 128-byte "kwxe" chunk at the current
    // position (nothing for 0 and an empty text). False for a negative number
    // or a failed write.
    bool setEncoding(int number, const wxString& text);

    int getKind() const { return m_kind; }
    bool isQuiet() const { return m_quiet; }
    const wxString& getPath() const { return m_path; }

private:
    bool isWave64() const { return m_kind == kKindWave64; }
    int idSize() const { return isWave64() ? 16 : 4; }
    int headerSize() const { return isWave64() ? 24 : 8; }
    int alignment() const { return isWave64() ? 8 : 2; }
    long long tell() const;
    bool seekTo(long long pos);
    long long fileLength() const;
    bool readExact(void* buffer, long long size);
    bool writeExact(const void* data, long long size);
    bool writeHeaderAt(const kwxChunkId& id, long long payloadSize);
    bool writeScrambled(const void* data, long long size, long long payloadOffset, int index);
    void clearCurrentChunk();
    void dropFile();
    void spoil();
    void tellUser(const char* format, const wxString& path);
    kwxChunkId tableId(int index) const;
    bool reopenForReading();
    bool patchMasterSize();

    wxString m_path;
    std::unique_ptr<kwxFile> m_file;
    int m_kind = kKindRiff;
    bool m_quiet = false;
    bool m_write = false;
    long long m_fileLength = 0;

    // Write mode: the temporary file that becomes m_path on commit.
    wxString m_tempPath;
    bool m_committed = false;
    bool m_writeFailed = false;

    int m_encodingNumber = 0;
    wxString m_encodingText;
    bool m_encodingDamaged = false;

    bool m_invalid = true;

    // Current chunk (all zero when none is entered).
    kwxChunkId m_chunkId;
    long long m_chunkSize = 0;
    long long m_chunkHeaderPos = 0;
    long long m_chunkPayloadPos = 0;
    long long m_chunkEnd = 0;
    bool m_inChunk = false;

    kwxChunkId m_masterId;
    long long m_masterSize = 0;
    long long m_masterEnd = 0;
    kwxChunkId m_formType; // table entry 10 of this object

    // Cached format; 0 until read.
    int m_channels = 0;
    int m_sampleRate = 0;
    long long m_frames = 0;
    int m_bits = 0;
    int m_formatTag = 0;
    int m_blockAlign = 0;
};

// The value of the leading decimal digits of text (saturating); 0 when it
// starts with anything else.
long ourAtol(const char* text);

// False for a null block or a size below 1.
bool isMemoryBlockValid(const void* block, long long size);
