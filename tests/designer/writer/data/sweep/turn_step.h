! ==========================================================================
! turn_step.h -- step with the rotated object. The angle is a macro parameter.
! Included with the line  #include turn_step.h  and must lie NEXT TO the .quz
!
! TWO backslashes at the end of a line = "the macro text continues below".
! The LAST line of the macro has NO continuation -- that marks the end.
! ==========================================================================
#define turnrot Ang__; Tfile__; Sfile__; @\\
#STEP\\
#PARM\\
 ANGLE_UNIT radian;\\
 FREQ_UNIT  GHz;\\
 LONG_UNIT  mm;\\
 TIME_UNIT  ns;\\
 DELTA  1.0;\\
 TIME   0.; 115.0;\\
 X_MIN  0.0;\\
 X_MAX  240.0;\\
 Y_MIN  0.0;\\
 Y_MAX  80.0;\\
 FREQ   3.5;\\
#END_PARM\\
#TOPOLOGY\\
 BLOCK 1;\\   ! top wall
  RECT_STAT METAL; 0.0; 240.0; 75.0; 80.0;\\
 END_B\\
 BLOCK 2;\\
  RECT_STAT METAL; 0.0; 240.0; 0.0; 5.0;\\
 END_B\\
 BLOCK 3;\\
  RECT_STAT 1.2; 100.0; 140.0; 5.0; 75.0;\\
 END_B\\
 BLOCK 6;\\   ! vane -- rotates together with the object
  CIRCLE_STAT 1.0; 5.0; 20.0; 1.570796327+(Ang__)*0.0174532925199433; 2.35619449+(Ang__)*0.0174532925199433;\\
 END_B\\
 BLOCK 4;\\   ! in -- ACTIVE
  INPUT_X ; 5.0; 75.0; 0; 115; 1; 0;\\
 END_B\\
 BLOCK 5;\\   ! out -- passive
  INPUT_X ; 5.0; 75.0; 230; 345; 0; 0;\\
 END_B\\
#END_TOPOLOGY\\
#LINK_LIST\\
 T 1; 0.0; 0.0;\\
 T 2; 0.0; 0.0;\\
 T 3; 0.0; 0.0;\\
 T 6; 120.0; 40.0;\\
 T 4; 0.0; 0.0;\\
 T 5; 240.0; 0.0;\\
#END_LINK\\
#OUTPUT\\
 FILE Tfile__;\\
 TOPOLOGY;\\
 SMATRIX Sfile__; 3.5; 100.0; 110.0;\\
#END_OUTPUT\\
#END_STEP
