#pragma once
// The books' own artwork, drawn in code: the contact rows' 16 x 16 images (a man, a woman, a
// person of unknown sex, a padlock for a locked row) in the order of books::RowImage.
#include <QIcon>
#include <QList>

namespace books {

QList<QIcon> ContactRowImages();

}  // namespace books
