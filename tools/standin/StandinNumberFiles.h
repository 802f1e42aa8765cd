#pragma once
// The stand-in's number files: 2060 lists what it keeps, 2061 deletes (refusals scripted by
// file id), 2058 opens an upload (an id, or a scripted refusal text) and 2059 takes a chunk at
// the offset its header names and answers with the next offset (a scripted failure, or a
// scripted offset to ask for instead). A finished upload is kept whole, status 1, for tests.
#include "numfiles/NumberFiles.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace standin {

class StandIn;

class NumberFileTable {
public:
    static numfiles::_ANS_PLFile_SeeData File(int32_t id, int32_t status, int32_t count, const QString& description,
                                              const QString& user);
    void SetFiles(std::vector<numfiles::_ANS_PLFile_SeeData> files);
    std::vector<numfiles::_ANS_PLFile_SeeData> Files() const;
    void RefuseDelete(int32_t id);
    // The next 2058 is refused with this text.
    void RefuseBegin(const QString& text);
    // The next 2059 fails (result 0).
    void FailNextChunk();
    // The next 2059 answers with this offset instead of the bytes it holds.
    void AskOffsetNext(int32_t offset);
    // The bytes received for an upload, as reassembled.
    QByteArray Uploaded(int32_t id) const;

    QByteArray List() const;
    QByteArray Delete(QByteArrayView request);
    QByteArray Begin(QByteArrayView request);
    QByteArray Chunk(QByteArrayView request);

private:
    struct Upload {
        QString description;
        int32_t count = 0;
        QByteArray bytes;
    };
    mutable std::mutex m_lock;
    std::vector<numfiles::_ANS_PLFile_SeeData> m_files;
    QSet<int32_t> m_refused;
    QString m_beginRefusal;
    bool m_failChunk = false;
    std::optional<int32_t> m_askOffset;
    QHash<int32_t, Upload> m_uploads;
    int32_t m_nextId = 9001;
};

// Handlers for 2058-2061 on `table`.
void InstallNumberFiles(StandIn& server, std::shared_ptr<NumberFileTable> table);

}  // namespace standin
