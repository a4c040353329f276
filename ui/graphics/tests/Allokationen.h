#pragma once

// Allocations made by the test binary so far.
long Allokationen();
