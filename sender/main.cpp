/*
 * Passes the command line to runSender() and returns its exit code.
 */
#include "sender/shell/SenderMain.h"

int main(int argc, char **argv)
{
    return orva::sender::runSender(argc, argv);
}
