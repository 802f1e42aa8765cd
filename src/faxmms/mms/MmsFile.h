#pragma once
// The MMS blob: a 780-byte header, then for each frame its 2872-byte record followed by the
// media of its slots 0..3. The same bytes are a ".mms" file, the `mm` column of mmsbox and
// the upload. MmsContent is the in-memory form the editor works on: up to 20 frames, each
// slot owning its media bytes.
#include "shell/LoginExtension.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace faxmms {

inline constexpr uint32_t kMmsMagic = 1002;
inline constexpr int kMmsMaxFrames = 20;
inline constexpr int kMmsTitleChars = 60;

// Slots of a frame.
enum MmsSlot : int { SLOT_RESERVED = 0, SLOT_PICTURE = 1, SLOT_SOUND = 2, SLOT_TEXT = 3, SLOT_COUNT = 4 };

struct MmsFileHeader {
    uint32_t Magic;           // 1002
    char16_t Title[256];
    int32_t FrameCount;       // 0..20
    int32_t TotalMedia;       // sum of all slot sizes
    uint8_t Reserved[256];
};
static_assert(sizeof(MmsFileHeader) == 780);
static_assert(offsetof(MmsFileHeader, Title) == 4);
static_assert(offsetof(MmsFileHeader, FrameCount) == 516);
static_assert(offsetof(MmsFileHeader, TotalMedia) == 520);
static_assert(offsetof(MmsFileHeader, Reserved) == 524);

struct MmsMediaSlot {
    char16_t FileName[256];   // without folder; "Input.txt" for the text slot
    int32_t Size;             // media bytes; 0 = empty
    uint32_t Storage;         // meaningless in a blob: written 0, ignored when read
    uint32_t Reserved;
};
static_assert(sizeof(MmsMediaSlot) == 524);
static_assert(offsetof(MmsMediaSlot, Size) == 512);
static_assert(offsetof(MmsMediaSlot, Storage) == 516);
static_assert(offsetof(MmsMediaSlot, Reserved) == 520);

struct MmsFrameRecord {
    uint32_t Magic;           // 1002
    uint8_t Reserved4[512];
    int32_t Seconds;          // display time; 0 = default
    MmsMediaSlot Slots[4];
    uint8_t Reserved2616[256];
};
static_assert(sizeof(MmsFrameRecord) == 2872);
static_assert(offsetof(MmsFrameRecord, Seconds) == 516);
static_assert(offsetof(MmsFrameRecord, Slots) == 520);
static_assert(offsetof(MmsFrameRecord, Slots) + 1 * sizeof(MmsMediaSlot) == 1044);
static_assert(offsetof(MmsFrameRecord, Slots) + 2 * sizeof(MmsMediaSlot) == 1568);
static_assert(offsetof(MmsFrameRecord, Slots) + 3 * sizeof(MmsMediaSlot) == 2092);
static_assert(offsetof(MmsFrameRecord, Reserved2616) == 2616);

// One frame in memory: its record and the media its slots own (slot k's size equals the
// length of media[k]).
struct MmsFrame {
    MmsFrameRecord Record;
    std::array<QByteArray, SLOT_COUNT> Media;

    MmsFrame();
    // Zero seconds and four empty slots.
    void Clear();
    bool IsBlank() const;
    QString FileName(int slot) const;
    // Replaces the slot's media and name (an empty `bytes` empties the slot).
    void SetSlot(int slot, const QString& name, const QByteArray& bytes);
    void ClearSlot(int slot) { SetSlot(slot, {}, {}); }
    // The text of slot 3 (without its two terminating NULs), or "".
    QString Text() const;
    // Stores the text as UTF-16LE with two NULs under "Input.txt"; an empty text empties it.
    void SetText(const QString& text);
};

class MmsContent {
public:
    MmsContent() { Clear(); }

    // Frees every slot, zeroes the header and the frames, magic 1002, one frame, total 0,
    // current frame 1, and drops the held blob.
    void Clear();

    const MmsFileHeader& Header() const { return m_header; }
    QString Title() const;
    void SetTitle(const QString& title);
    int FrameCount() const { return m_header.FrameCount; }
    MmsFrame& Frame(int index) { return m_frames[size_t(index)]; }
    const MmsFrame& Frame(int index) const { return m_frames[size_t(index)]; }
    int Current() const { return m_current; }
    void SetCurrent(int index) { m_current = index; }

    // Sums the slot sizes of the frames in use into the header and returns it.
    qint64 RecomputeTotal();

    // Frame operations; false (nothing changed) when the MMS already holds 20 frames or, for
    // a delete, one frame or none. The current frame moves as the editor's commands want.
    bool InsertFirst();
    bool Append();
    bool InsertAfterCurrent();
    bool InsertBeforeCurrent();
    bool DeleteCurrent();

    // Builds the blob from the in-memory form and keeps it (header magic 1002, every frame's
    // magic 1002, storage words 0). The caller has checked the title and the size limit.
    const QByteArray& BuildBlob();
    const QByteArray& Blob() const { return m_blob; }

    // Reads a blob. `rowSize` is the mmSize column of a stored row (checked against the
    // header's total and the recomputed total), nothing for a file. Every structural failure
    // ends in Clear() and false; nothing beyond `blob`'s end is read.
    bool Read(QByteArrayView blob, std::optional<qint64> rowSize = std::nullopt);

private:
    bool InsertAt(int place);

    MmsFileHeader m_header;
    std::array<MmsFrame, kMmsMaxFrames> m_frames;
    int m_current = 0;
    QByteArray m_blob;
};

// The account's maximum MMS size in KiB: the i32 at +96 of the login extension.
inline int32_t MaxMmsKb(const LoginExtension& ext)
{
    int32_t kb;
    std::memcpy(&kb, reinterpret_cast<const char*>(&ext) + 96, sizeof kb);
    return kb;
}

// The name a slot's media is written under in the media folder: the part after the last
// "\" or "/" of the stored name; a name that is empty or still unsafe (control characters,
// "..", NUL) becomes "media<slot><ext>" with the stored name's extension when that is safe.
QString MediaFileName(const QString& stored, int slot);

}  // namespace faxmms
