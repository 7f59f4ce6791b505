#include "sender/shell/SenderMain.h"

#ifdef _WIN32
#include "sender/shell/ParentConsole.h"
#endif

int main(int argc, char **argv)
{
#ifdef _WIN32
    orva::sender::useParentConsole();
#endif
    return orva::sender::runSender(argc, argv);
}
