// orglist: lists the school, colleges and departments named in zirk1.txt.
#include "app/program.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  return orglist::run_program(orglist::default_platform(), argc, argv);
}
