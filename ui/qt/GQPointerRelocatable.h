// Lets framework tables and dictionaries hold Qt's guarded pointers: a
// QPointer is a pair of plain pointers with none into itself, so moving it by
// memory copy is sound.
#pragma once

#include "GRelocatable.h"

#include <QPointer>

#include <type_traits>

template <class T>
struct GIsRelocatable<QPointer<T>> : std::true_type {};
