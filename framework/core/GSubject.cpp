#include "GSubject.h"

// The one instantiation the framework uses, compiled once here.
template class GSubjectT<int>;
template class GObserverT<int>;
