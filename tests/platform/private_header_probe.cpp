// A user of the platform (a driver, a program) that includes one of its
// private headers. Built only by the PrivateHeaders test, which expects the
// build to fail for want of the header.
#include PRIVATE_HEADER
