/*
 * Keeps an MMS as editable frames and converts it to and from its blob. SetSlot is the path that
 * keeps a slot's Size equal to the length of its media, which the blob layout depends on. InsertAt
 * and DeleteCurrent shift the frames and move the current index with them. BuildBlob writes the
 * frames in use into m_blob, and Read parses a blob back into the same members. Edits do not touch
 * m_blob, so Blob() shows them only after another BuildBlob.
 */
#include "faxmms/mms/MmsFile.h"

#include "foundation/TextHelpers.h"
#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace faxmms {

namespace {

const QString kTextName = QStringLiteral("Input.txt");

// Control characters include NUL and DEL. Two dots in a row count wherever they stand, so
// "a..b.jpg" is refused as well as "..".
bool HasUnsafeCharacter(const QString& name)
{
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'/' || c == u'\\')
            return true;
    return name.contains(QLatin1String(".."));
}

}  // namespace

MmsFrame::MmsFrame()
{
    Clear();
}

void MmsFrame::Clear()
{
    std::memset(&Record, 0, sizeof Record);
    for (QByteArray& m : Media)
        m.clear();
}

// Only the media sizes count: a frame with just a display time set is still blank.
bool MmsFrame::IsBlank() const
{
    for (const MmsMediaSlot& s : Record.Slots)
        if (s.Size > 0)
            return false;
    return true;
}

QString MmsFrame::FileName(int slot) const
{
    return platform::ReadWide(Record.Slots[slot].FileName, 256);
}

void MmsFrame::SetSlot(int slot, const QString& name, const QByteArray& bytes)
{
    MmsMediaSlot& s = Record.Slots[slot];
    // The whole slot is zeroed first, so no rest of a longer old name gets into the blob, and an
    // empty `bytes` leaves size 0 and no name.
    std::memset(&s, 0, sizeof s);
    Media[size_t(slot)] = bytes;
    if (bytes.isEmpty())
        return;
    platform::WriteWide(s.FileName, 256, name);
    s.Size = int32_t(bytes.size());
}

// Cuts at the first NUL, which drops the terminators that SetText adds. An odd last byte is
// ignored by the division.
QString MmsFrame::Text() const
{
    const QByteArray& m = Media[SLOT_TEXT];
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(m.constData()), m.size() / 2);
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

void MmsFrame::SetText(const QString& text)
{
    // Without this branch an empty text would be stored as four zero bytes, and IsBlank would no
    // longer see the frame as blank.
    if (text.isEmpty()) {
        ClearSlot(SLOT_TEXT);
        return;
    }
    // Two bytes per UTF-16 unit plus four for the NULs: "ab" gives a slot of 8 bytes.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    bytes.append(4, '\0');
    SetSlot(SLOT_TEXT, kTextName, bytes);
}

void MmsContent::Clear()
{
    std::memset(&m_header, 0, sizeof m_header);
    for (MmsFrame& f : m_frames)
        f.Clear();
    m_header.Magic = kMmsMagic;
    m_header.FrameCount = 1;
    m_header.TotalMedia = 0;
    m_current = 0;
    m_blob.clear();
}

QString MmsContent::Title() const
{
    return platform::ReadWide(m_header.Title, 256);
}

void MmsContent::SetTitle(const QString& title)
{
    platform::WriteWide(m_header.Title, 256, title);
}

// The sum runs in 64 bits because up to 80 int32 sizes can exceed an int32. The caller gets the
// full sum, the header its int32 form.
qint64 MmsContent::RecomputeTotal()
{
    qint64 total = 0;
    for (int i = 0; i < m_header.FrameCount; ++i)
        for (const MmsMediaSlot& s : m_frames[size_t(i)].Record.Slots)
            total += s.Size;
    m_header.TotalMedia = int32_t(total);
    return total;
}

// Shifts from the end down so that no frame is overwritten before it has moved. With 3 frames and
// place 1, frame 2 goes to 3 and 1 to 2, then frame 1 is cleared and becomes current. The clearing
// is needed because a moved-from frame still has its old record.
bool MmsContent::InsertAt(int place)
{
    const int count = m_header.FrameCount;
    if (count >= kMmsMaxFrames)
        return false;
    for (int i = count; i > place; --i)
        m_frames[size_t(i)] = std::move(m_frames[size_t(i - 1)]);
    m_frames[size_t(place)].Clear();
    m_header.FrameCount = count + 1;
    m_current = place;
    return true;
}

bool MmsContent::InsertFirst()
{
    return InsertAt(0);
}

bool MmsContent::Append()
{
    return InsertAt(m_header.FrameCount);
}

// The cap matters after Read has accepted a blob with no frames: current is 0 and the count is 0,
// so the new frame goes to place 0, not 1.
bool MmsContent::InsertAfterCurrent()
{
    return InsertAt(std::min(m_current + 1, m_header.FrameCount));
}

bool MmsContent::InsertBeforeCurrent()
{
    return InsertAt(std::clamp(m_current, 0, m_header.FrameCount));
}

bool MmsContent::DeleteCurrent()
{
    const int count = m_header.FrameCount;
    if (count <= 1 || m_current < 0 || m_current >= count)
        return false;
    for (int i = m_current; i < count - 1; ++i)
        m_frames[size_t(i)] = std::move(m_frames[size_t(i + 1)]);
    m_frames[size_t(count - 1)].Clear();
    m_header.FrameCount = count - 1;
    // Deleting the last frame would leave the index past the end: of 3 frames with 2 current, 1
    // becomes current. Otherwise the index stays and now means the frame that followed.
    if (m_current >= m_header.FrameCount)
        m_current = m_header.FrameCount - 1;
    return true;
}

const QByteArray& MmsContent::BuildBlob()
{
    // This has to come before the header is appended, as the header carries the total. One frame
    // with 100 media bytes makes a blob of 780 + 2872 + 100 = 3752 bytes.
    const qint64 total = RecomputeTotal();
    m_blob.clear();
    m_header.Magic = kMmsMagic;
    QByteArray blob;
    blob.reserve(qsizetype(sizeof(MmsFileHeader) + size_t(m_header.FrameCount) * sizeof(MmsFrameRecord) + size_t(total)));
    blob.append(platform::RecordBytes(m_header));
    for (int i = 0; i < m_header.FrameCount; ++i) {
        MmsFrame& f = m_frames[size_t(i)];
        f.Record.Magic = kMmsMagic;
        // A copy is written so that zeroing the storage words leaves the frame in memory
        // unchanged.
        MmsFrameRecord out = f.Record;
        for (MmsMediaSlot& s : out.Slots)
            s.Storage = 0;
        blob.append(platform::RecordBytes(out));
        for (int k = 0; k < SLOT_COUNT; ++k)
            blob.append(f.Media[size_t(k)]);
    }
    m_blob = blob;
    return m_blob;
}

// The parse writes straight into the members, and each failure leaves the lambda with `valid`
// still false. The single Clear below then removes the half-read content, so a failed read also
// loses whatever was held before.
bool MmsContent::Read(QByteArrayView blob, std::optional<qint64> rowSize)
{
    bool valid = false;
    [&] {
        const auto header = platform::ReadRecord<MmsFileHeader>(blob);
        if (blob.isEmpty() || !header || header->Magic != kMmsMagic || header->FrameCount < 0
            || header->FrameCount > kMmsMaxFrames)
            return;
        if (rowSize && qint64(header->TotalMedia) != *rowSize)
            return;
        m_header = *header;
        qsizetype at = qsizetype(sizeof(MmsFileHeader));
        for (int i = 0; i < header->FrameCount; ++i) {
            const auto record = platform::ReadRecord<MmsFrameRecord>(blob.sliced(at));
            if (!record || record->Magic != kMmsMagic)
                return;
            at += qsizetype(sizeof(MmsFrameRecord));
            MmsFrame& f = m_frames[size_t(i)];
            f.Clear();
            f.Record = *record;
            for (int k = 0; k < SLOT_COUNT; ++k) {
                MmsMediaSlot& s = f.Record.Slots[k];
                s.Storage = 0;
                if (s.Size < 0)
                    return;
                if (s.Size == 0)
                    continue;
                // Compares with the bytes that are left before slicing, so a size running past the
                // end of the blob fails the read.
                if (s.Size > blob.size() - at)
                    return;
                f.Media[size_t(k)] = blob.sliced(at, s.Size).toByteArray();
                at += s.Size;
            }
        }
        // Frames left over from a longer MMS held earlier would otherwise stay behind the new
        // ones.
        for (int i = header->FrameCount; i < kMmsMaxFrames; ++i)
            m_frames[size_t(i)].Clear();
        // The header's own total is replaced by the real sum, so for a file, which has no row
        // size, a differing stored total is corrected in memory and not refused.
        const qint64 total = RecomputeTotal();
        if (rowSize && total != *rowSize)
            return;
        valid = true;
    }();
    if (!valid) {
        Clear();
        return false;
    }
    m_current = 0;
    m_blob = blob.toByteArray();
    return true;
}

// The stored name is returned only when it passes as a whole. One containing a separator is
// replaced, not shortened: slot 1 with "a/b.jpg" gives "media1.jpg".
QString MediaFileName(const QString& stored, int slot)
{
    const QString base = FileNamePart(stored);
    // Names longer than a file system takes are generated too.
    if (!stored.isEmpty() && !HasUnsafeCharacter(stored) && base != QLatin1String(".") && stored.toUtf8().size() <= 200)
        return stored;
    QString ext;
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot >= 0) {
        // Only a plain extension is kept: a dot and 1 to 10 letters or digits.
        ext = base.mid(dot);
        const bool plain = ext.size() >= 2 && ext.size() <= 11
                           && std::all_of(ext.begin() + 1, ext.end(), [](QChar c) {
                                  return c.isLetterOrNumber() && c.unicode() < 0x80;
                              });
        if (!plain)
            ext.clear();
    }
    return QStringLiteral("media%1%2").arg(slot).arg(ext);
}

}  // namespace faxmms
