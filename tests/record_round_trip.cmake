# One round trip of the play recorder: plays SCRIPT with --record, then replays the recording
# headless. The replay must meet every expectation of the recorded end state and repeat the run
# exactly: the same debug lines in the same order, the same design events at the same frames.
# RECORDINGS recordings are made and each is replayed REPLAYS times (a run whose outcome hangs on
# the order the network's threads took must come back however they were scheduled).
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

# Runs a script with --log and --analytics; `lines` gets the debug lines (without the runner's
# closing "ok" line), `events` the design events.
function(play script extra lines events)
  set(analytics ${OUT}/${name}.events)
  file(REMOVE ${analytics})
  execute_process(COMMAND ${EXE} --headless --log --analytics ${analytics} --script ${script}
                          ${extra}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    if(EXISTS ${script})
      file(READ ${script} text)
    endif()
    message(FATAL_ERROR "${script} ${extra} failed (${status}):\n${err}\n${text}")
  endif()
  # The runner's own line names the script, which differs; shutdown lines may follow it.
  string(REGEX REPLACE "(^|\n)ok [^\n]*: [0-9]+ expectations\n" "\\1" out "${out}")
  set(${lines} "${out}" PARENT_SCOPE)
  set(events "")
  if(EXISTS ${analytics})
    file(READ ${analytics} events)
  endif()
  set(${events} "${events}" PARENT_SCOPE)
endfunction()

foreach(r RANGE 1 ${RECORDINGS})
  set(rec ${OUT}/${name}.${r}.scn)
  play(${SCRIPT} "--record;${rec}" lines events)
  foreach(n RANGE 1 ${REPLAYS})
    play(${rec} "" replayed_lines replayed_events)
    foreach(what lines events)
      if(NOT "${replayed_${what}}" STREQUAL "${${what}}")
        file(WRITE ${OUT}/${name}.${r}.${what} "${${what}}")
        file(WRITE ${OUT}/${name}.${r}.replay${n}.${what} "${replayed_${what}}")
        message(FATAL_ERROR "replay ${n} of ${rec} did not repeat the run's ${what}: compare "
                            "${OUT}/${name}.${r}.${what} with ${OUT}/${name}.${r}.replay${n}.${what}")
      endif()
    endforeach()
  endforeach()
endforeach()
message(STATUS "${SCRIPT}: ${RECORDINGS} recording(s), each replayed ${REPLAYS} time(s) alike")
