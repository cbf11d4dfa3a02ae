#include "data/real48.h"
