#include "langid.h"
