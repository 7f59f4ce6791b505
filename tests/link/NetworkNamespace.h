#pragma once

#include <QString>

// Why the test process could not be put into a network namespace of its own; empty when it is.
const QString &networkNamespaceProblem();
