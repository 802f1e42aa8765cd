/*
 * Offers the address entries of a drag as bytes that are built at the first request and cached for
 * later ones, and decodes such bytes again on the receiving side.
 */
#include "shell/sendlist/UserDragMime.h"

CUserDragMime::CUserDragMime(Producer producer) : m_producer(std::move(producer))
{
}

QStringList CUserDragMime::formats() const
{
    return {kUserDragMimeType};
}

bool CUserDragMime::hasFormat(const QString& mimeType) const
{
    return mimeType == kUserDragMimeType;
}

QVariant CUserDragMime::retrieveData(const QString& mimeType, QMetaType) const
{
    if (mimeType != kUserDragMimeType)
        return {};
    // An empty result is cached as well, so a missing producer is also counted as one production.
    if (!m_block) {
        m_block = m_producer ? m_producer() : QByteArray();
        ++m_produced;
    }
    return *m_block;
}

std::optional<std::vector<RecipientRecord>> ReadUserDragData(const QMimeData* data)
{
    if (!data || !data->hasFormat(kUserDragMimeType))
        return std::nullopt;
    return DecodeUserDragData(data->data(kUserDragMimeType));
}
