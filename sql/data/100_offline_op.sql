-- Operations kept for a role (or a league) until it next loads them: private messages that came while the
-- receiver was offline and the like. The friend list of the receiver deletes each private message once it is
-- delivered.
DELIMITER //

CREATE TABLE IF NOT EXISTS offline_op (
  op_id       INT            NOT NULL AUTO_INCREMENT,
  owner       VARBINARY(50)  NOT NULL,  -- the name of the receiving role, or a league id
  sender      VARBINARY(50)  NOT NULL DEFAULT '',
  op_type     INT            NOT NULL,
  data        LONGBLOB       NULL,
  created_at  INT UNSIGNED   NOT NULL DEFAULT 0,
  PRIMARY KEY (op_id),
  KEY offline_op_owner (owner, op_type, op_id)
) ENGINE=InnoDB //

-- The oldest operations of an owner: of type p_type (-1 any), at most p_count (below 1: all); p_take 1 takes
-- the returned rows out, so none is handed out twice. Rows: id, sender (the applicant's role id of a league's
-- operation), type, blob, time. @result the row count.
CREATE OR REPLACE PROCEDURE QueryOfflineOp(IN p_owner TEXT, IN p_type INT, IN p_count INT, IN p_unused INT,
                                           IN p_take INT)
BEGIN
  DECLARE n INT DEFAULT 0;
  DECLARE lim BIGINT UNSIGNED DEFAULT 18446744073709551615;
  IF p_count > 0 THEN
    SET lim = p_count;
  END IF;
  DROP TEMPORARY TABLE IF EXISTS offline_op_batch;
  CREATE TEMPORARY TABLE offline_op_batch (op_id INT NOT NULL PRIMARY KEY);
  INSERT INTO offline_op_batch (op_id)
    SELECT op_id FROM offline_op
     WHERE owner = IFNULL(p_owner, '') AND (p_type = -1 OR op_type = p_type)
     ORDER BY op_id
     LIMIT lim;
  SELECT COUNT(*) INTO n FROM offline_op_batch;
  SET @result = n;
  SELECT o.op_id, o.sender, o.op_type, o.data, o.created_at
    FROM offline_op o JOIN offline_op_batch b ON b.op_id = o.op_id
   ORDER BY o.op_id;
  IF p_take = 1 THEN
    DELETE o FROM offline_op o JOIN offline_op_batch b ON b.op_id = o.op_id;
  END IF;
  DROP TEMPORARY TABLE offline_op_batch;
END //

DELIMITER ;
