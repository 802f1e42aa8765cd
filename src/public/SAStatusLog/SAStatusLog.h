#pragma once
// Daily log files: "<folder>/<name>_YYYYMMDD.log" in the data folder, one line per message,
// "YYYY-MM-DD HH:MM:SS : message" + CR LF, in the ANSI code page. A writer is made on the
// stack where an error is handled, pointed at its log with Init, used and let go.
#include <QString>
#include <mutex>

class SAStatusLog {
public:
    static constexpr int kMessageChars = 3000;

    SAStatusLog();

    // Points the writer at folder/logName beside the program and switches writing on.
    void Init(const QString& folder, const QString& logName);

    // Formats printf-style (UTF-8 format; %s takes UTF-8 text, %ls UTF-16 text) and appends
    // one line. A text that may contain '%' is logged literally with WriteText.
    bool Write(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    bool WriteText(const QString& message);

    // message + " <sourceFile>,<operation>,<line>", written literally.
    bool WriteWithSource(const QString& message, const char* sourceFile, const char* operation, int line);

    // The path of today's file (for tests and the log viewer).
    QString CurrentFileName() const;
    const QString& LastMessage() const { return m_message; }

private:
    bool WriteLine(QString message);

    QString m_message;
    QString m_basePath;
    std::mutex m_mutex;
    bool m_enabled = false;
    bool m_timeStamp = true;
};
