# Runs PROGRAM with the arguments in ARGS (a ;-list) and checks its exit
# status against STATUS and, when given, its standard output against
# STDOUT_REGEX and its standard error against STDERR_REGEX.
#   cmake -DPROGRAM=... -DARGS=... -DSTATUS=2 [-DSTDOUT_REGEX=...] [-DSTDERR_REGEX=...] -P ExitStatus.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstdout: ${out}\nstderr: ${err}")
endif()
if(DEFINED STDOUT_REGEX AND NOT out MATCHES "${STDOUT_REGEX}")
  message(FATAL_ERROR "stdout does not match ${STDOUT_REGEX}:\n${out}")
endif()
if(DEFINED STDERR_REGEX AND NOT err MATCHES "${STDERR_REGEX}")
  message(FATAL_ERROR "stderr does not match ${STDERR_REGEX}:\n${err}")
endif()
