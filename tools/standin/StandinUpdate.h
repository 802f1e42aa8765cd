#pragma once
// The stand-in's program updates: the list of current files (request 127, or pushed as 123)
// and their download in chunks (request 124), from files a test or the demo gives it.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace standin {

class StandIn;

struct UpdateFile {
    QString serverPath;    // as listed, e.g. "Selvary\\Pravlen"
    QDateTime time;        // the file's time on the server
    QByteArray data;
    bool openFails = false;   // the server cannot open it (Opened 0)

    // A file of the disk: its bytes and its last-write time.
    static UpdateFile FromDisk(const QString& serverPath, const QString& localPath);
};

struct UpdateServe {
    QList<UpdateFile> files;
    QList<int> chunkSizes{20000};   // chunk lengths in turn, the last one repeated
    // Changes a chunk before it goes out (file number from 1, chunk number from 1).
    std::function<void(int file, int chunk, QByteArray& body)> tamper;
    // The chunks sent in all before the server goes quiet (-1: every chunk).
    int maxChunks = -1;
};

// The 532-byte list entry and the list body (count, entries).
QByteArray UpdateListBody(const QList<UpdateFile>& files);
// One chunk of reply 124.
QByteArray UpdateChunkBody(int32_t fileCount, int32_t fileIndex, const UpdateFile& file, int32_t received,
                           const QByteArray& data);

// Request 127 answered with the list; request 124 with the chunks of the entries it names
// (by path), in the order asked.
void InstallUpdates(StandIn& server, std::shared_ptr<const UpdateServe> serve);

}  // namespace standin
