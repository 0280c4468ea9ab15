# One round trip of the play recorder: plays SCRIPT with --record, then replays the recording
# headless and wants every expectation of its end state met. RECORDINGS recordings are made and
# each is replayed REPLAYS times (a run whose outcome hangs on the network's threads must repeat
# however they were scheduled).
#   cmake -DEXE=shoe-runner -DSCRIPT=FILE.scn -DOUT=DIR [-DRECORDINGS=N] [-DREPLAYS=N] -P this
foreach(var EXE SCRIPT OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "record_round_trip: -D${var}=... is missing")
  endif()
endforeach()
if(NOT DEFINED RECORDINGS)
  set(RECORDINGS 1)
endif()
if(NOT DEFINED REPLAYS)
  set(REPLAYS 1)
endif()
file(MAKE_DIRECTORY ${OUT})
get_filename_component(name ${SCRIPT} NAME_WE)

foreach(r RANGE 1 ${RECORDINGS})
  set(rec ${OUT}/${name}.${r}.scn)
  execute_process(COMMAND ${EXE} --headless --script ${SCRIPT} --record ${rec}
                  RESULT_VARIABLE played OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT played EQUAL 0)
    message(FATAL_ERROR "playing ${SCRIPT} while recording failed (${played}):\n${out}${err}")
  endif()
  foreach(n RANGE 1 ${REPLAYS})
    execute_process(COMMAND ${EXE} --headless --script ${rec}
                    RESULT_VARIABLE replayed OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT replayed EQUAL 0 OR NOT out MATCHES "^ok ")
      file(READ ${rec} recording)
      message(FATAL_ERROR "replay ${n} of recording ${rec} failed (${replayed}):\n"
                          "${out}${err}\nThe recording:\n${recording}")
    endif()
  endforeach()
endforeach()
message(STATUS "${SCRIPT}: ${RECORDINGS} recording(s), each replayed ${REPLAYS} time(s)")
