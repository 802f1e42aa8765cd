// Reads a 1,000,000-record authentication import file (GBK, name, mobile and remark per line)
// into entries and prints the time beside a baseline: splitting the same bytes into records
// and fields with the standard library in the same run. Target: within 3x of the baseline.
#include "platform/CodePage.h"
#include "services/reminders/AuthImport.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <chrono>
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

int main()
{
    constexpr int kCount = 1'000'000;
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

    // Baseline: the file's bytes split into records at the line feed and into three fields at
    // the comma, each field copied into a std::string.
    auto start = std::chrono::steady_clock::now();
    std::vector<std::array<std::string, 3>> baseline;
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray all = in.readAll();
        const std::string_view bytes(all.constData(), size_t(all.size()));
        size_t pos = 0;
        while (pos < bytes.size()) {
            size_t end = bytes.find('\n', pos);
            if (end == std::string_view::npos)
                end = bytes.size();
            std::string_view record = bytes.substr(pos, end - pos);
            std::array<std::string, 3> fields;
            for (std::string& field : fields) {
                const size_t comma = record.find(',');
                field.assign(record.substr(0, comma));
                record = comma == std::string_view::npos ? std::string_view() : record.substr(comma + 1);
            }
            baseline.push_back(std::move(fields));
            pos = end + 1;
        }
    }
    const double baselineMs = Milliseconds(start);

    start = std::chrono::steady_clock::now();
    reminders::AuthImportOptions options;
    options.recordSeparator = QStringLiteral("换行");
    options.fieldSeparator = u',';
    options.fields = {reminders::FIELD_NAME, reminders::FIELD_MOBILE, reminders::FIELD_REMARK};
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const reminders::AuthEntryList entries = reminders::ReadAuthEntries(in, options);
    const double readMs = Milliseconds(start);

    if (entries.size() != size_t(kCount) || baseline.size() != size_t(kCount)) {
        std::fprintf(stderr, "read %zu entries, baseline %zu records\n", entries.size(), baseline.size());
        return 1;
    }
    std::printf("auth import of %d records: %.1f ms; std split of the same bytes: %.1f ms; ratio %.2fx (target 3x)\n",
                kCount, readMs, baselineMs, readMs / baselineMs);
    return 0;
}
