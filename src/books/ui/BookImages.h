#pragma once
// The books' own artwork, drawn in code: the contact rows' 16 x 16 images (a man, a woman, a
// person of unknown sex, a padlock for a locked row) in the order of books::RowImage; and the
// look of the group pickers' trees.
#include <QIcon>
#include <QList>

class QTreeWidget;

namespace books {

QList<QIcon> ContactRowImages();

// The group pickers' trees: 20 x 20 images on a green ground; a group shows image 0 (image 1
// while selected), the root image 2.
QIcon PickerGroupIcon();
QIcon PickerRootIcon();
void StylePickerTree(QTreeWidget* tree);

}  // namespace books
