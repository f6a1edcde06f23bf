// orglist: lists the school, colleges and departments named in zirk1.txt.
#include "platform.h"
#include "run_sequence.h"

int main() { return orglist::run_organisation_listing(orglist::default_platform()); }
