#pragma once
// The block structure of GIF data: walking its blocks and cutting one frame out as a GIF of
// its own (header, logical screen descriptor, global colour table, the frame's blocks and
// the trailer). Every length is worked out from bytes inside the data only: a block that
// would end past the data, or whose sub-block chain runs past it, is invalid.
#include <QByteArray>

#include <cstddef>
#include <optional>

namespace banner {

class GifBlocks {
public:
    // The data must start with "GIF" and hold the header, the logical screen descriptor and
    // its global colour table; otherwise Valid() is false.
    explicit GifBlocks(const QByteArray& data);

    bool Valid() const { return m_valid; }
    int ScreenWidth() const { return m_screenWidth; }
    int ScreenHeight() const { return m_screenHeight; }
    int ColourTableSize() const { return m_colourTable; }
    // The global colour table's entry at the background index (when there is a table).
    std::optional<unsigned> BackgroundRgb() const { return m_background; }

    // Back to the first block after the colour table.
    void Rewind();
    // Passes one frame; false at the trailer, an unrecognised or invalid block.
    bool SkipFrame();

    struct Frame {
        QByteArray gif;      // a complete one-frame GIF
        int left = 0, top = 0, width = 0, height = 0;
        int delay = -1;      // hundredths of a second, -1 without a graphic control extension
        int disposal = 0;
    };
    // The next frame; nothing at the trailer, an unrecognised or invalid block.
    std::optional<Frame> ExtractFrame();

private:
    enum class Block { Application, Comment, GraphicControl, PlainText, Image, Trailer, Unknown };
    Block TypeAt(size_t pos) const;
    std::optional<size_t> ChainLength(size_t pos) const;
    std::optional<size_t> BlockLength(size_t pos) const;
    bool SkipBlock();
    // From a graphic control extension at m_pos: past the next image or plain-text block.
    bool SkipToRendered();
    unsigned Byte(size_t pos) const { return static_cast<unsigned char>(m_data[qsizetype(pos)]); }
    int Word(size_t pos) const { return int(Byte(pos) | (Byte(pos + 1) << 8)); }

    QByteArray m_data;
    size_t m_size = 0;
    size_t m_pos = 0;
    size_t m_start = 0;
    bool m_valid = false;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_colourTable = 0;
    std::optional<unsigned> m_background;
};

}  // namespace banner
