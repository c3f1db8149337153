#include "filedialog.h"
