/*
 * Walks the blocks of GIF data held in memory and cuts single frames out of it. The constructor
 * checks the header and sets m_start just behind the global colour table; unless it succeeds,
 * SkipFrame and ExtractFrame refuse to run. Both advance the shared m_pos through SkipBlock, which
 * takes its step from BlockLength, so each call continues where the last one stopped until Rewind.
 */
#include "foundation/ui/controls/GifBlocks.h"

namespace banner {

namespace {

constexpr size_t kHeaderAndScreen = 13;   // "GIFxxa" and the logical screen descriptor

// The top bit says there is a table, the low three bits n give 2^(n+1) entries of 3 bytes: 0x80
// gives 6 bytes, 0xF7 gives 768, 0x07 gives 0.
int TableSize(unsigned packed)
{
    return (packed & 0x80) ? 3 * (1 << ((packed & 7) + 1)) : 0;
}

}  // namespace

GifBlocks::GifBlocks(const QByteArray& data) : m_data(data), m_size(size_t(data.size()))
{
    if (m_size < kHeaderAndScreen || !data.startsWith("GIF"))
        return;
    m_screenWidth = Word(6);
    m_screenHeight = Word(8);
    const unsigned packed = Byte(10);
    m_colourTable = TableSize(packed);
    if (kHeaderAndScreen + size_t(m_colourTable) > m_size)
        return;
    if (m_colourTable > 0) {
        const size_t entry = kHeaderAndScreen + 3 * size_t(Byte(11));
        // An index beyond the table leaves m_background empty: with a 6-byte table, index 2 puts
        // the entry at 19, where the table has already ended.
        if (entry + 3 <= kHeaderAndScreen + size_t(m_colourTable))
            m_background = (Byte(entry) << 16) | (Byte(entry + 1) << 8) | Byte(entry + 2);
    }
    m_start = kHeaderAndScreen + size_t(m_colourTable);
    m_pos = m_start;
    m_valid = true;
}

void GifBlocks::Rewind()
{
    m_pos = m_start;
}

GifBlocks::Block GifBlocks::TypeAt(size_t pos) const
{
    // The end of the data reads as Unknown, so a GIF without a trailer still ends the walk.
    if (pos >= m_size)
        return Block::Unknown;
    switch (Byte(pos)) {
    case 0x2C:
        return Block::Image;
    case 0x3B:
        return Block::Trailer;
    case 0x21:
        if (pos + 1 >= m_size)
            return Block::Unknown;
        switch (Byte(pos + 1)) {
        case 0x01: return Block::PlainText;
        case 0xF9: return Block::GraphicControl;
        case 0xFE: return Block::Comment;
        case 0xFF: return Block::Application;
        default: return Block::Unknown;
        }
    default:
        return Block::Unknown;
    }
}

std::optional<size_t> GifBlocks::ChainLength(size_t pos) const
{
    size_t length = 0;
    // Each sub-block is a count byte and that many bytes; the zero count that ends the chain is
    // included. The bytes 02 A B 00 give 3, then 4.
    for (;;) {
        if (pos + length >= m_size)
            return std::nullopt;   // the chain runs past the data
        const size_t n = Byte(pos + length);
        length += n + 1;
        if (n == 0)
            return length;
    }
}

std::optional<size_t> GifBlocks::BlockLength(size_t pos) const
{
    auto withChain = [&](size_t fixed) -> std::optional<size_t> {
        const auto chain = ChainLength(pos + fixed);
        return chain ? std::optional<size_t>(fixed + *chain) : std::nullopt;
    };
    // The fixed part is what stands before the sub-block chain: 14 is introducer, label, size byte
    // and 11 bytes of data, 15 the same with 12.
    switch (TypeAt(pos)) {
    case Block::Application: return withChain(14);
    case Block::Comment: return withChain(2);
    case Block::GraphicControl: return 8;
    case Block::PlainText: return withChain(15);
    case Block::Image: {
        if (pos + 9 >= m_size)
            return std::nullopt;
        // A 10-byte descriptor, the local colour table and one byte before the chain: packed 0x80
        // gives 6 + 11 = 17.
        return withChain(size_t(TableSize(Byte(pos + 9))) + 11);
    }
    case Block::Trailer: return 1;
    case Block::Unknown: break;
    }
    return std::nullopt;
}

bool GifBlocks::SkipBlock()
{
    const auto length = BlockLength(m_pos);
    // BlockLength returns a graphic control's 8 without looking at the data's end, so the end is
    // tested here; on failure m_pos stays put.
    if (!length || m_pos + *length > m_size)
        return false;
    m_pos += *length;
    return true;
}

bool GifBlocks::SkipToRendered()
{
    if (!SkipBlock())   // the graphic control extension itself
        return false;
    // Other extensions may stand between the control extension and its image or text, and count as
    // part of the frame. On failure m_pos stays where the walk stopped, not at the frame's start.
    for (;;) {
        const Block type = TypeAt(m_pos);
        if (type == Block::Unknown || type == Block::Trailer)
            return false;
        if (!SkipBlock())
            return false;
        if (type == Block::Image || type == Block::PlainText)
            return true;
    }
}

bool GifBlocks::SkipFrame()
{
    if (!m_valid)
        return false;
    for (;;) {
        switch (TypeAt(m_pos)) {
        case Block::Application:
        case Block::Comment:
            if (!SkipBlock())
                return false;
            continue;
        case Block::GraphicControl:
            return SkipToRendered();
        case Block::Image:
        case Block::PlainText:
            return SkipBlock();
        case Block::Trailer:
        case Block::Unknown:
            return false;
        }
    }
}

std::optional<GifBlocks::Frame> GifBlocks::ExtractFrame()
{
    if (!m_valid)
        return std::nullopt;
    // Application and comment blocks ahead of the frame are passed before start is taken, so they
    // are not copied into it.
    for (;;) {
        const Block type = TypeAt(m_pos);
        if (type != Block::Application && type != Block::Comment)
            break;
        if (!SkipBlock())
            return std::nullopt;
    }
    Frame frame;
    const size_t start = m_pos;
    const Block first = TypeAt(start);
    if (first == Block::GraphicControl) {
        // The fields are read before SkipToRendered tests the block's length, so the 8 bytes must
        // be checked first.
        if (start + 8 > m_size)
            return std::nullopt;
        frame.delay = Word(start + 4);
        // Bits 2 to 4 hold the disposal: 0x09 gives 2.
        frame.disposal = int((Byte(start + 3) >> 2) & 7);
        if (!SkipToRendered())
            return std::nullopt;
    } else if (first == Block::Image || first == Block::PlainText) {
        if (!SkipBlock())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    const size_t end = m_pos;

    // Where the frame is drawn: the image descriptor's rectangle, or a plain-text
    // extension's text grid.
    for (size_t p = start; p < end;) {
        const Block type = TypeAt(p);
        const auto length = BlockLength(p);
        if (!length)
            break;
        if (type == Block::Image) {
            frame.left = Word(p + 1);
            frame.top = Word(p + 3);
            frame.width = Word(p + 5);
            frame.height = Word(p + 7);
        } else if (type == Block::PlainText) {
            frame.left = Word(p + 3);
            frame.top = Word(p + 5);
            frame.width = Word(p + 7);
            frame.height = Word(p + 9);
        }
        p += *length;
    }

    // The first m_start bytes are copied unchanged, so the cut frame keeps the full screen size
    // and its rectangle still counts from the screen's corner.
    frame.gif.reserve(qsizetype(m_start + (end - start) + 1));
    frame.gif.append(m_data.constData(), qsizetype(m_start));
    frame.gif.append(m_data.constData() + start, qsizetype(end - start));
    frame.gif.append('\x3B');
    return frame;
}

}  // namespace banner
