// Reads a 1,000,000-record authentication import file (GBK, name, mobile and remark per line)
// into entries and prints the time beside a baseline: the same bytes decoded from GBK at once and
// split into records and fields in the same run, three rounds alternating (fifteen for a
// small file), their medians compared, every field compared. Target: within 2x of the baseline.
//
//   bench_AuthImportBench [records]
#include "platform/CodePage.h"
#include "services/reminders/AuthImport.h"
#include "services/reminders/QueryRecords.h"
#include "Verdict.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int kCount = bench::SizeArgument(argc, argv, 1, 1'000'000);
    platform::SetAnsiCodePage("GBK");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("auth.txt"));
    {
        QByteArray text;
        text.reserve(kCount * 40);
        for (int i = 0; i < kCount; ++i)
            text += platform::ToAnsi(QStringLiteral("客户%1,138%2,会员 %3\r\n").arg(i).arg(i, 8, 10, QLatin1Char('0')).arg(i % 97));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return 1;
    }

    // Rounds alternating, their medians compared; every round's fields compared. A small file
    // takes fifteen rounds: its first reads in a process are several times its later ones (the
    // code page's tables are new, and the heap takes fresh pages until its sizes settle, for
    // five or six rounds on a busy machine), and fewer rounds would take the median from that
    // warm-up.
    const int rounds = kCount <= 100'000 ? 15 : 3;
    // Baseline: the file's bytes decoded from GBK at once, split into records at the line feed
    // and into three fields at the comma (the record's carriage return dropped), each field
    // copied into a std::u16string.
    std::vector<std::array<std::u16string, 3>> baseline;
    reminders::AuthEntryList entries;
    bool same = true;
    const auto compare = [&] {
        if (entries.size() == 0 || baseline.empty())
            return;
        same = same && entries.size() == size_t(kCount) && baseline.size() == size_t(kCount);
        for (size_t i = 0; same && i < entries.size(); ++i) {
            const reminders::_ANS_QueryFilt_Data e = entries.Entry(i);
            same = baseline[i][0] == std::u16string(e.Name) && baseline[i][1] == std::u16string(e.Mobile)
                   && baseline[i][2] == std::u16string(e.BZ);
        }
    };
    const auto line = bench::Alternate(
        rounds,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            reminders::AuthImportOptions options;
            options.recordSeparator = QStringLiteral("换行");
            options.fieldSeparator = u',';
            options.fields = {reminders::FIELD_NAME, reminders::FIELD_MOBILE, reminders::FIELD_REMARK};
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                std::abort();
            entries = reminders::ReadAuthEntries(in, options);
            const double ms = Milliseconds(start);
            compare();
            return ms;
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            baseline.clear();
            {
                QFile in(path);
                if (!in.open(QIODevice::ReadOnly))
                    std::abort();
                QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
                const QString all = decoder.decode(in.readAll());
                const std::u16string_view text(reinterpret_cast<const char16_t*>(all.utf16()), size_t(all.size()));
                size_t pos = 0;
                while (pos < text.size()) {
                    size_t end = text.find(u'\n', pos);
                    if (end == std::u16string_view::npos)
                        end = text.size();
                    std::u16string_view record = text.substr(pos, end - pos);
                    if (!record.empty() && record.back() == u'\r')
                        record.remove_suffix(1);
                    std::array<std::u16string, 3> fields;
                    for (std::u16string& field : fields) {
                        const size_t comma = record.find(u',');
                        field.assign(record.substr(0, comma));
                        record = comma == std::u16string_view::npos ? std::u16string_view() : record.substr(comma + 1);
                    }
                    baseline.push_back(std::move(fields));
                    pos = end + 1;
                }
            }
            const double ms = Milliseconds(start);
            compare();
            return ms;
        });
    bench::Verdict verdict("AuthImportBench", kCount);
    verdict.Line(bench::MedianName("read the import file into entries", rounds, ", every field compared"), line,
                 same && entries.size() == size_t(kCount));
    return verdict.Exit();
}
