#pragma once
// The files of a quote import made for the tests: a price workbook written by python3-xlwt
// (Sheet1 with C5 = 12.5 and D5 empty, a Sheet2, no Sheet3), a position file in GBK (or UTF-8
// without a mark) padded to a chosen length, and user files in GBK or UTF-8 without a mark.
#include "lib/PythonJson.h"
#include "TestEnv.h"

#include "platform/CodePage.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace quotefix {

inline constexpr char kMakePriceBook[] = R"PY(
import sys, json, xlwt
wb = xlwt.Workbook(encoding="utf-8")
s1 = wb.add_sheet("Sheet1")
for c, t in enumerate(["品名", "单位", "报价", "涨跌"]):
    s1.write(0, c, t)
s1.write(4, 2, 12.5)          # C5; D5 stays empty
s1.write(5, 2, "  螺纹钢 ")    # C6: text, blanks around it
s1.write(5, 3, -3)            # D6
s1.write(1, 2, 7)             # C2, the first data row
s2 = wb.add_sheet("Sheet2")
s2.write(0, 0, "表头")
s2.write(4, 2, 99)            # C5 of Sheet2
s2.write(4, 3, "+1.5")        # D5 of Sheet2
wb.save(sys.argv[1])
print(json.dumps({"ok": True}))
)PY";

// The price workbook at `name` in the test's folder.
inline QString MakePriceBook(const QString& name = QStringLiteral("price.xls"))
{
    const QString path = testenv::Path(name);
    QString error;
    const auto result = testenv::RunPythonJson(kMakePriceBook, {path}, &error);
    EXPECT_TRUE(result.has_value()) << error.toStdString();
    return path;
}

inline QString WriteBytes(const QString& name, const QByteArray& bytes)
{
    const QString path = testenv::Path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

// A text file in the ANSI code page (GBK), exactly these bytes.
inline QString WriteAnsi(const QString& name, const QString& text)
{
    return WriteBytes(name, platform::ToAnsi(text));
}

// A text file in UTF-8 without a mark, as saved on Linux.
inline QString WriteUtf8(const QString& name, const QString& text)
{
    return WriteBytes(name, text.toUtf8());
}

// The position file: the sections given (in UTF-8 when `utf8`), then comment lines up to
// `bytes` bytes in all.
inline QString MakePositionFile(const QString& sections, qint64 bytes = 1200,
                                const QString& name = QStringLiteral("报价定位.ini"), bool utf8 = false)
{
    QByteArray data = utf8 ? sections.toUtf8() : platform::ToAnsi(sections);
    EXPECT_LE(data.size() + 3, bytes);
    data += "\r\n;";
    while (data.size() < bytes)
        data += data.size() % 60 == 59 ? '\n' : '-';
    const QString path = testenv::Path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    EXPECT_EQ(file.size(), bytes);
    return path;
}

// Item A at C5/D5 of Sheet1; no section B.
inline const QString kSectionA = QStringLiteral("[A]\r\n版面=1\r\n报价行=5\r\n报价列=3\r\n升跌行=5\r\n升跌列=4\r\n");

}  // namespace quotefix
