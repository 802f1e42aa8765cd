/*
 * Sets how many recipients go into one request and words the upload progress; speed 3, for
 * instance, gives 40.
 */
#include "faxmms/fax/FaxRecords.h"

#include <QString>

namespace faxmms {

int FaxBatchSize(int speed)
{
    if (speed <= 0)
        return 2;
    if (speed == 1)
        return 10;
    return 20 * (speed - 1);
}

QString UploadCaption(int attachment, int64_t sent, int64_t length)
{
    const float share = float(sent) / float(length + 2) * 100.0f;
    return QString::asprintf("上传附件%d,%.2f%%...", attachment, double(share));
}

}  // namespace faxmms
